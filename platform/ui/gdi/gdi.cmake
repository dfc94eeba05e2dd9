# GDI on QPainter, part of velmui.
file(GLOB VELM_GDI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/*.cpp)
target_sources(velmui PRIVATE ${VELM_GDI_SOURCES})

velm_add_test(ui_gdi_tests LABEL ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gdi_test.cpp
    LIBS velmui_testmain velmui)
