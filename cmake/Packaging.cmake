# Installing the programs where programs go, and the Debian package built from that install.
#
#   cmake --install build --prefix /usr/local        (honours DESTDIR)
#   cd build && cpack -G DEB
#
# Layout under the prefix: bin/duzavuru, bin/duzavuru-batch, share/duzavuru/{俗名,戒名}/ (the
# Shift-JIS dictionaries the build writes beside the executables), the desktop entry, the icon and
# the batch tool's manual page, and the data dictionary in share/doc/duzavuru. The programs look for the dictionaries beside themselves first,
# then in ../share/duzavuru, so an installed program works from any prefix.
include(GNUInstallDirs)

install(TARGETS duzavuru-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET duzavuru)
  install(TARGETS duzavuru RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/俗名 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/戒名
  DESTINATION ${CMAKE_INSTALL_DATADIR}/duzavuru)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${packaging_dir}/duzavuru.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/duzavuru.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/docs/data-dictionary.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page carries the project's version and is installed compressed, as Debian does.
configure_file(${packaging_dir}/duzavuru-batch.1 ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1 > ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1.gz
  DEPENDS ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/man/duzavuru-batch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duzavuru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "duzavuru maintainers <duzavuru@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sample data for a temple's records of its parishioner houses")
set(CPACK_PACKAGE_DESCRIPTION
  "duzavuru manufactures realistic sample data for a Buddhist temple's records of its parishioner\n\
houses: founders, marriages, children and their fates, remarriages, branch houses, deaths,\n\
extinct lines, posthumous names and natal-house links, simulated from founding houses forward\n\
to the present day. It comes as a desktop program to browse the sample and as a batch tool that\n\
writes it as CSV files, a death register, memorial services, an SQLite database or GEDCOM.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Shared-library dependencies (Qt 6, ICU, …) are computed from the executables; the window also
# needs Qt's platform plugins and the Japanese faces it draws with, which no library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho")
include(CPack)
