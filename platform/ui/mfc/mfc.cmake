# The MFC-shaped classes, part of velmui, and velmui_main (main() of the programs built on them).
file(GLOB VELM_MFC_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/*.cpp)
target_sources(velmui PRIVATE ${VELM_MFC_SOURCES})

add_library(velmui_main STATIC ${CMAKE_CURRENT_LIST_DIR}/main/main.cpp)
target_link_libraries(velmui_main PUBLIC velmui)
install(TARGETS velmui_main ARCHIVE DESTINATION lib)
