# Tests of the viewer program: its start-up, main window, live frame path and view on a stepped
# simulated machine, run offscreen; the crash dump in a child process.
if(NOT VELM_BUILD_TESTS OR NOT TARGET VELMKD)
    return()
endif()
velm_add_test(viewer_app_tests LABEL viewer
    SOURCES tests/viewer_fixture.cpp tests/startup_test.cpp tests/live_path_test.cpp
        tests/view_test.cpp tests/frame_holder_test.cpp tests/crash_dump_test.cpp
        tests/csc_rgb_handlers_test.cpp tests/lut_handlers_test.cpp
    LIBS velmora_app velmui_testmain velmkernel velmsim velmwin32)
velm_add_resources(viewer_app_tests ${VELMORA_RC})
target_include_directories(viewer_app_tests PRIVATE ${CMAKE_SOURCE_DIR}/sim/include
    ${CMAKE_SOURCE_DIR}/driver/include)
target_compile_definitions(viewer_app_tests PRIVATE VELMKD_PATH="$<TARGET_FILE:VELMKD>"
    DBGHELP_DIR="$<TARGET_FILE_DIR:dbghelp>")
add_dependencies(viewer_app_tests VELMKD dbghelp)


# The capture timer queue alone, light enough for the thread sanitizer's stage.
velm_add_test(viewer_timer_tests LABEL viewer
    SOURCES tests/timer_queue_test.cpp capture/timer_queue.cpp
    LIBS velmwin32)
target_include_directories(viewer_timer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
