# Tests of the viewer program: its start-up, main window, live frame path and view on a stepped
# simulated machine, run offscreen; the crash dump in a child process.
if(NOT VELM_BUILD_TESTS OR NOT TARGET VELMKD)
    return()
endif()
velm_add_test(viewer_app_tests LABEL viewer
    SOURCES tests/viewer_fixture.cpp tests/startup_test.cpp tests/live_path_test.cpp
        tests/view_test.cpp tests/frame_holder_test.cpp tests/crash_dump_test.cpp
        tests/csc_rgb_handlers_test.cpp tests/lut_handlers_test.cpp
        tests/overlay_test.cpp tests/stamps_test.cpp tests/player_test.cpp
        tests/card_tester_test.cpp tests/hex_dump_test.cpp tests/histogram_test.cpp
        tests/password_switch_test.cpp tests/debug_command_test.cpp
    LIBS velmora_app velmui_testmain velm_machine_test)
velm_add_resources(viewer_app_tests ${VELMORA_RC})
target_include_directories(viewer_app_tests PRIVATE ${CMAKE_SOURCE_DIR}/driver/include)
target_compile_definitions(viewer_app_tests PRIVATE DBGHELP_DIR="$<TARGET_FILE_DIR:dbghelp>")
add_dependencies(viewer_app_tests dbghelp)

# The capture timer queue alone, light enough for the thread sanitizer's stage.
velm_add_test(viewer_timer_tests LABEL viewer
    SOURCES tests/timer_queue_test.cpp capture/timer_queue.cpp
    LIBS velmwin32)
target_include_directories(viewer_timer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The viewer end to end under Xvfb: the application object on the default free-running board,
# clicked through the X server and checked on screenshots.
set(VELM_XVFB_DIR ${CMAKE_SOURCE_DIR}/platform/ui/xvfb)
add_executable(viewer_xvfb_check tests/xvfb_check.cpp ${VELM_XVFB_DIR}/screen_check.cpp)
target_link_libraries(viewer_xvfb_check PRIVATE velmora_app velmui_main velmkernel velmsim)
velm_add_resources(viewer_xvfb_check ${VELMORA_RC})
target_include_directories(viewer_xvfb_check PRIVATE ${VELM_XVFB_DIR}
    ${CMAKE_SOURCE_DIR}/sim/include ${CMAKE_SOURCE_DIR}/driver/include)
target_compile_definitions(viewer_xvfb_check PRIVATE VELMKD_PATH="$<TARGET_FILE:VELMKD>"
    VELMORA_TOOLBAR_PNG="${CMAKE_CURRENT_BINARY_DIR}/images/toolbar.png")
add_dependencies(viewer_xvfb_check VELMKD)
add_test(NAME viewer_xvfb_end_to_end
    COMMAND xvfb-run -a -s "-screen 0 2560x1600x24" $<TARGET_FILE:viewer_xvfb_check>)
set_tests_properties(viewer_xvfb_end_to_end PROPERTIES LABELS "viewer;xvfb" TIMEOUT 240
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${VELM_XVFB_DIR}/lsan.supp")

# The capture queue, the saving thread and AVI recording, on the same fixture; images read back
# with the JPEG and TIFF libraries.
find_package(TIFF REQUIRED)
find_package(JPEG REQUIRED)
velm_add_test(viewer_capture_tests LABEL viewer
    SOURCES tests/viewer_fixture.cpp tests/capture_fixture.cpp tests/capture_saving_test.cpp
        tests/capture_avi_test.cpp tests/timed_capture_test.cpp
    LIBS velmora_app velmui_testmain velm_machine_test TIFF::TIFF JPEG::JPEG)
velm_add_resources(viewer_capture_tests ${VELMORA_RC})
target_include_directories(viewer_capture_tests PRIVATE ${CMAKE_SOURCE_DIR}/driver/include)
