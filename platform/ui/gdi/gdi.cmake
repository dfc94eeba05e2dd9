# GDI on QPainter, part of velmui.
file(GLOB VELM_GDI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/*.cpp)
target_sources(velmui PRIVATE ${VELM_GDI_SOURCES})

file(GLOB VELM_GDI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*_test.cpp)
velm_add_test(ui_gdi_tests LABEL ui SOURCES ${VELM_GDI_TESTS}
    LIBS velmui_testmain velmui)
