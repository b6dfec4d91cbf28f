# Installing the programs where programs go, and the Debian package built from that install.
#
#   cmake --install build --prefix /usr/local        (honours DESTDIR)
#   cd build && cpack -G DEB
#
# Layout under the prefix: bin/duzavuru, bin/duzavuru-batch, share/duzavuru/{俗名,戒名}/ (the
# Shift-JIS dictionaries the build writes beside the executables), the desktop entry, the icon,
# the manual pages, share/doc/duzavuru/{copyright,changelog.gz}, the data dictionary and the
# package's lintian overrides. The programs look for the dictionaries beside themselves first, then
# in ../share/duzavuru, so an installed program works from any prefix.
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

# Manual pages and the changelog go compressed, as Debian has them: gzip -9 without the source's
# name and time, so that the same source gives the same package. The manual pages carry the
# project's version; the changelog's newest entry names it itself.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_docs)
function(compress_doc source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(compressed_docs ${compressed_docs} ${output} PARENT_SCOPE)
endfunction()

set(man_pages duzavuru-batch)
if(TARGET duzavuru)
  list(APPEND man_pages duzavuru)
endif()
foreach(page IN LISTS man_pages)
  configure_file(${packaging_dir}/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  compress_doc(${CMAKE_BINARY_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# A package whose version has no Debian revision is a native one: its changelog is changelog.gz.
compress_doc(${packaging_dir}/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging_dir}/duzavuru.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME duzavuru)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME duzavuru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "duzavuru maintainers <duzavuru@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sample data for a temple's records of its parishioner houses")
# Debian shows the description in 80 columns: every line, with the space the package adds before
# it, stays within them.
set(CPACK_PACKAGE_DESCRIPTION
  "duzavuru manufactures realistic sample data for a Buddhist temple's records of\n\
its parishioner houses: founders, marriages, children and their fates,\n\
remarriages, branch houses, deaths, extinct lines, posthumous names and\n\
natal-house links, simulated from founding houses forward to the present day.\n\
It comes as a desktop program to browse the sample and as a batch tool that\n\
writes it as CSV files, a death register, memorial services, an SQLite\n\
database or GEDCOM.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The packaged programs are stripped; the build tree and a plain cmake --install keep their debug
# information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Shared-library dependencies (Qt 6, ICU, …) are computed from the executables; the window also
# needs Qt's platform plugins and the Japanese faces it draws with, which no library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-ipafont-gothic, fonts-ipafont-mincho")
include(CPack)
