# The Debian package (make deb): CPack's DEB generator over the install tree,
# installed into /usr. Its version is the project version; its run-time
# dependencies are what dpkg-shlibdeps finds in the linked files, and Regina's
# interpreter, which runs the REXX programs. The package's docs: the copyright
# and changelog Debian asks for, the user guide and the formats.
# A native package: its changelog is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION share/doc/talvorin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/talvorin PATTERN man EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The TALVORIN developers <maintainers@users.noreply.c-seed-de5c8e7b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "REXX function package for Notes databases, with its worker and ACL manager")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"TALVORIN gives REXX programs run by Regina one external function, ZEPHLINK,
with the operations of a Notes session: databases and their access control
lists, searches, views, full-text indexes, documents and their items,
time-dates, rich text, registration and utilities. Every call runs in the
worker process talvohst. The package brings its own Notes runtime, an
embedded document database on SQLite, the ACL manager korvante, the tools
nsfinspect and talvorin-setup, and conversion filters.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "regina-rexx")
# A shlibs file for the runtime's SONAME, and a dpkg trigger that brings the
# shared libraries' cache up to date.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_STRIP_FILES ON)
include(CPack)
