# The class-framework dialog and prompt tests carry a compiled script of their own.
foreach(target ui_mfc_dialog_tests ui_mfc_prompts_tests)
    if(TARGET ${target})
        velm_add_resources(${target} ${CMAKE_CURRENT_LIST_DIR}/mfc_test.rc)
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    endif()
endforeach()
