# The main window's images are SVG files: each toolbar button's pictogram in res/toolbar (named
# in the toolbar's button order) and the program's icon. They are rendered at build time, the
# pictograms into one strip of 16 x 15 cells on the toolbar's face colour, into VELMORA_IMAGES_RC.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(svg_strip ${CMAKE_CURRENT_LIST_DIR}/render/svg_strip.cpp)
target_link_libraries(svg_strip PRIVATE Qt6::Gui Qt6::Svg)

file(GLOB toolbar_svg CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/toolbar/*.svg)
list(SORT toolbar_svg)
set(images ${CMAKE_CURRENT_BINARY_DIR}/images)
set(VELMORA_RESOURCE_H ${CMAKE_CURRENT_LIST_DIR}/../resource.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/images.rc.in ${images}/images.rc.template @ONLY)
set(VELMORA_IMAGES_RC ${images}/Velmora_images.rc)
set(render ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:svg_strip>)
add_custom_command(OUTPUT ${VELMORA_IMAGES_RC} ${images}/toolbar.png ${images}/Velmora.png
    COMMAND ${render} -o ${images}/toolbar.png -s 16x15 -b "#f0f0f0" ${toolbar_svg}
    COMMAND ${render} -o ${images}/Velmora.png -s 32x32 ${CMAKE_CURRENT_LIST_DIR}/velmora.svg
    COMMAND ${CMAKE_COMMAND} -E copy ${images}/images.rc.template ${VELMORA_IMAGES_RC}
    DEPENDS svg_strip ${toolbar_svg} ${CMAKE_CURRENT_LIST_DIR}/velmora.svg
        ${images}/images.rc.template
    COMMENT "Rendering the viewer's toolbar and icon" VERBATIM)
add_custom_target(velmora_images DEPENDS ${VELMORA_IMAGES_RC})
