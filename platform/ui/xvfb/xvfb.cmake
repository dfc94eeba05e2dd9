# The GUI layer's end-to-end program, run under Xvfb: a frame with menu, toolbar, status bar and
# a view of colour bars, and a modeless panel; it checks a screenshot of the X screen itself.
if(NOT VELM_BUILD_TESTS)
    return()
endif()
add_executable(ui_xvfb_check ${CMAKE_CURRENT_LIST_DIR}/demo_app.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_check.cpp)
target_link_libraries(ui_xvfb_check PRIVATE velmui_main velmui)
target_include_directories(ui_xvfb_check PRIVATE ${CMAKE_CURRENT_LIST_DIR})
velm_add_resources(ui_xvfb_check ${CMAKE_CURRENT_LIST_DIR}/demo.rc)
add_test(NAME ui_xvfb_end_to_end
    COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:ui_xvfb_check>)
set_tests_properties(ui_xvfb_end_to_end PROPERTIES LABELS "ui;xvfb" TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
