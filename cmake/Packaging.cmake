# Installs the program with its manual pages, its bash completion and its
# Debian documents, and describes the Debian package that `cpack` (or `make
# package`) builds from the same install rules: `make install PREFIX=/usr`
# (`cmake --install build --prefix /usr`) and the package put the same
# files in the same places.
include(GNUInstallDirs)

find_program(TARVO_GZIP gzip REQUIRED)
set(TARVO_MAN_PAGES tarvo.1 tarvo-check.1 tarvo-list.1 tarvo-form.1 tarvo-send.1 tarvo-pickup.1 tarvo-log.1 tarvo-deliver.1)
set(TARVO_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${TARVO_PACKAGE_DIR})

# Debian wants manual pages and change logs compressed at the highest level,
# without the file's name and time, so that two builds give the same bytes.
function(tarvo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$1\" -9 -n -c \"$2\" >\"$3\"" sh ${TARVO_GZIP} ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(TARVO_GZIPPED_MAN_PAGES)
foreach(page IN LISTS TARVO_MAN_PAGES)
  tarvo_gzip(${CMAKE_SOURCE_DIR}/doc/${page} ${TARVO_PACKAGE_DIR}/${page}.gz)
  list(APPEND TARVO_GZIPPED_MAN_PAGES ${TARVO_PACKAGE_DIR}/${page}.gz)
endforeach()
tarvo_gzip(${CMAKE_SOURCE_DIR}/debian/changelog ${TARVO_PACKAGE_DIR}/changelog.gz)
add_custom_target(tarvo_package_files ALL
  DEPENDS ${TARVO_GZIPPED_MAN_PAGES} ${TARVO_PACKAGE_DIR}/changelog.gz)

install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARVO_GZIPPED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion looks for a command's completion when it is first
# typed (under /usr/local too).
install(FILES completion/tarvo DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES debian/copyright ${TARVO_PACKAGE_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The synopsis is the description file's first line, the rest the text
# operators read in their package manager.
file(READ ${CMAKE_SOURCE_DIR}/debian/description TARVO_DESCRIPTION)
string(FIND "${TARVO_DESCRIPTION}" "\n" TARVO_SYNOPSIS_END)
string(SUBSTRING "${TARVO_DESCRIPTION}" 0 ${TARVO_SYNOPSIS_END} CPACK_PACKAGE_DESCRIPTION_SUMMARY)
math(EXPR TARVO_SYNOPSIS_END "${TARVO_SYNOPSIS_END} + 1")
string(SUBSTRING "${TARVO_DESCRIPTION}" ${TARVO_SYNOPSIS_END} -1 CPACK_DEBIAN_PACKAGE_DESCRIPTION)

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)  # the description holds quotes
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_CONTACT "Tarvo Software <tarvo@tarvo.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Linked libraries become dependencies through dpkg-shlibdeps; those the
# program loads itself are recommended, as found in the built program when
# cpack runs (cmake/CPackOptions.cmake.in).
set(TARVO_PACKAGED_BINARY ${CMAKE_BINARY_DIR}/tarvo)
configure_file(${CMAKE_SOURCE_DIR}/cmake/CPackOptions.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
include(CPack)
