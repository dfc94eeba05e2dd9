# The resource, control and dialog tests carry a compiled script of their own; the resource
# tests drive velmrc's stages directly too.
foreach(target ui_dialogs_tests ui_controls_tests)
    if(TARGET ${target})
        velm_add_resources(${target} ${CMAKE_CURRENT_LIST_DIR}/test.rc)
    endif()
endforeach()
if(TARGET ui_resources_tests)
    velm_add_resources(ui_resources_tests ${CMAKE_CURRENT_LIST_DIR}/test.rc)
    target_link_libraries(ui_resources_tests PRIVATE velmrc_core)
    target_compile_definitions(ui_resources_tests PRIVATE
        VELM_TEST_RESOURCES="${CMAKE_CURRENT_LIST_DIR}")
endif()
