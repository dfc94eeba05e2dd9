# The grid control, part of velmui.
file(GLOB VELM_GRID_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/*.cpp)
target_sources(velmui PRIVATE ${VELM_GRID_SOURCES})

velm_add_test(ui_grid_tests LABEL ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/grid_test.cpp
    LIBS velmui_testmain velmui)
