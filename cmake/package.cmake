# The Debian package, built by `make package` with CPack: the shell under /usr, its manual page
# and changelog compressed as Debian wants, the copyright file, the file that has debianutils
# list the shell in /etc/shells, and a prerm that names the accounts logging in with it before a
# removal. The library stays out: it serves C programs, not the shell's users. Two builds of the
# same commit give the same file (see deb/source_date.cmake and the file maps of link.cmake).
find_program(GZIP gzip REQUIRED)
# Compresses source into build/doc/<name>.gz (-n: no name or time stamp, so builds are equal).
function(vorn_gzip target source name)
  set(out ${PROJECT_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND sh -c "'${GZIP}' -9 -n -c '${source}' > '${out}'"
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
vorn_gzip(manual_gz ${PROJECT_SOURCE_DIR}/doc/vorn.1 vorn.1)
vorn_gzip(changelog_gz ${VORN_CHANGELOG} changelog)

# Only the package installs these (a plain install takes the page uncompressed).
install(FILES ${PROJECT_BINARY_DIR}/doc/vorn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/deb/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# The shell is listed in /etc/shells as Debian's own shells are: debianutils' update-shells, run
# by its trigger on this folder, adds what the file names on the first install (with the name
# under /usr where /bin is /usr/bin), keeps out what an administrator took out, and takes out
# what it added once the file is gone.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/deb/shells
        DESTINATION ${CMAKE_INSTALL_DATADIR}/debianutils/shells.d RENAME vorn COMPONENT debian
        EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vorn maintainers <maintainers@vorn.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small interactive command shell for Linux terminals")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
vorn reads a line at a prompt that shows the current directory, expands
$ references, and runs pipelines of programs found through PATH, with file
redirections, here-documents and seven built-in commands.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};vorn;shell;/"
                                 "${PROJECT_BINARY_DIR};vorn;debian;/")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION shells)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Multi-Arch: foreign, as Debian's shells have it: the shell of one architecture serves the
# packages of every other. CPack of CMake 3.25 has no variable for that field; it writes the
# fields sorted by name, so the field goes on a line of its own after Maintainer's value, where
# it sorts. The project has no home page, so there is no Homepage field.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}\nMulti-Arch: foreign")
# The shared libraries the program is linked with are found by dpkg-shlibdeps; the line editor,
# loaded by name, is not among them: its package is the one that holds it here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
execute_process(
  COMMAND dpkg-query -S ${CMAKE_LIBRARY_ARCHITECTURE}/${VORN_EDITOR_LIBRARY}
  OUTPUT_VARIABLE editor_owner ERROR_QUIET)
string(REGEX MATCH "^[^:]+" editor_package "${editor_owner}")
# debianutils has had the trigger since 5.1; its update-shells lists a /bin name under /usr too
# since 5.7-0.3, and does so right for every shell since 5.7-0.5 (bookworm has 5.7-0.5~deb12u1).
# With an older one dpkg leaves the shell unconfigured and unlisted until debianutils is
# upgraded, whose own configure lists it. The /bin name is the shell only where /bin is /usr/bin.
set(vorn_depends "debianutils (>= 5.7-0.5~)" usr-is-merged)
if(editor_package)
  list(PREPEND vorn_depends "${editor_package} (>= ${READLINE_VERSION})")
endif()
list(JOIN vorn_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/deb/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb/source_date.cmake)
set(CPACK_VORN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VORN_CHANGELOG ${VORN_CHANGELOG})
include(CPack)
