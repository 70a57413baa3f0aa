# PE fixtures built by the mingw-w64 toolchain from the resource scripts in data/pe, with the
# icons, cursors and bitmaps they name drawn by ImageMagick and packed by icotool.
file(GLOB fixture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pe/*)
add_custom_command(
  OUTPUT ${PICTROVE_FIXTURE_DIR}/stamp
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_fixtures.sh ${CMAKE_CURRENT_LIST_DIR}/pe ${PICTROVE_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PICTROVE_FIXTURE_DIR}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_fixtures.sh ${fixture_sources}
  COMMENT "Building PE and icon fixtures")
add_custom_target(pictrove_fixtures DEPENDS ${PICTROVE_FIXTURE_DIR}/stamp)
