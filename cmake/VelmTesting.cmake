# velm_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest executable; each test case is registered with CTest under the label.
if(VELM_BUILD_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

function(velm_add_test name)
    if(NOT VELM_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # The code under test keeps the preset's optimisation; the test's own code is built without,
    # which halves its compile time (its sanitizer checks are the same).
    target_compile_options(${name} PRIVATE -O0)
    gtest_discover_tests(${name}
        PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "VELMORA_TIME_SCALE=20"
        DISCOVERY_TIMEOUT 60)
endfunction()
