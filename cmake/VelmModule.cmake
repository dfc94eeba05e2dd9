# Every shared library and module of the tree is linked with --no-undefined: one that names a
# function no library on its link line defines fails to link, instead of failing to load in its
# host. (Not under clang's sanitizers, whose runtime only programs link.)
if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize"))
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--no-undefined")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,--no-undefined")
endif()

# velm_add_module(<name> SOURCES <files...> EXPORTS <names...> [LIBS <targets...>] [NO_INSTALL])
# A module a host loads by its path: <name>.so (no "lib" prefix), compiled with hidden symbols,
# exporting EXPORTS and the entry point VelmDllMain (VELM_DLL_ENTRY) and nothing else, installed
# to lib/. A module that compiles the SDK in links orvsdi_core, orvsdi_codec, an identity of its
# own (orvsdi_add_identity) and tallog_static (CONTRIBUTING.md).
function(velm_add_module name)
    cmake_parse_arguments(M "NO_INSTALL" "" "SOURCES;EXPORTS;LIBS" ${ARGN})
    add_library(${name} MODULE ${M_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE ${M_LIBS})
    set(text "{\nglobal:\n")
    foreach(symbol IN LISTS M_EXPORTS ITEMS VelmDllMain)
        string(APPEND text "    ${symbol};\n")
    endforeach()
    string(APPEND text "local:\n    *;\n};\n")
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
    file(CONFIGURE OUTPUT ${script} CONTENT "${text}")
    target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
    if(NOT M_NO_INSTALL)
        install(TARGETS ${name} LIBRARY DESTINATION lib)
    endif()
endfunction()
