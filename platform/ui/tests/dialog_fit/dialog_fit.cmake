# Every dialog template of the viewer (with the media layer and the movie writer it loads) and of
# Keldrum fits its texts. Their scripts are known once the whole tree is configured.
function(velm_ui_dialog_fit_tests)
    if(NOT VELM_BUILD_TESTS OR NOT TARGET velmui_testmain)
        return()
    endif()
    set(source ${CMAKE_SOURCE_DIR}/platform/ui/tests/dialog_fit/dialog_fit_test.cpp)
    if(DEFINED VELMORA_RC AND TARGET velmdshow AND TARGET TalMovieMaker)
        velm_add_test(ui_dialog_fit_viewer_tests LABEL ui SOURCES ${source}
            LIBS velmui_testmain velmdshow TalMovieMaker)
        velm_add_resources(ui_dialog_fit_viewer_tests ${VELMORA_RC})
        target_compile_definitions(ui_dialog_fit_viewer_tests PRIVATE VELM_FIT_MEDIA)
    endif()
    set(keldrum ${CMAKE_SOURCE_DIR}/tools/driverlog/src/Keldrum.rc)
    if(TARGET Keldrum AND EXISTS ${keldrum})
        velm_add_test(ui_dialog_fit_keldrum_tests LABEL ui SOURCES ${source}
            LIBS velmui_testmain)
        velm_add_resources(ui_dialog_fit_keldrum_tests ${keldrum})
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velm_ui_dialog_fit_tests)
