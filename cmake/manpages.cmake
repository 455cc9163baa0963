# Man pages: docs/man/NAME.1.md (go-md2man's Markdown) made into NAME.1.gz in
# the build tree and installed into share/man/man1. Without go-md2man the
# pages are left out with a note; the Debian package requires them.
find_program(GO_MD2MAN go-md2man)
find_program(GZIP_PROGRAM gzip)
file(GLOB TALVORIN_MAN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1.md)
if(GO_MD2MAN AND GZIP_PROGRAM)
  set(TALVORIN_MAN_PAGES)
  foreach(source ${TALVORIN_MAN_SOURCES})
    get_filename_component(page ${source} NAME_WLE)  # korvante.1
    set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${GO_MD2MAN} -in ${source} -out ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Man page ${page}")
    list(APPEND TALVORIN_MAN_PAGES ${output})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${TALVORIN_MAN_PAGES})
  install(FILES ${TALVORIN_MAN_PAGES} DESTINATION share/man/man1)
else()
  message(STATUS "go-md2man not found: man pages are not built")
endif()
