# The class-framework dialog test carries a compiled script of its own.
if(TARGET ui_mfc_dialog_tests)
    velm_add_resources(ui_mfc_dialog_tests ${CMAKE_CURRENT_LIST_DIR}/mfc_test.rc)
    target_include_directories(ui_mfc_dialog_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
