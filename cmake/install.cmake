# Installation: the shell and its manual page, and libkwx for C programs (the static library, its
# headers, the ten formatted-output objects, a pkg-config file and the manual page libkwx(3)).
# `make install` drives it with PREFIX and DESTDIR. Nothing is written into the build tree, so
# that an install as root leaves it as its owner built it.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)

# A whole install lists, beside its files, the folders it made for them, so that an uninstall
# leaves the tree as it was. These are the folders the rules below install into; this rule,
# before all of them, finds which of them and of the folders above them are not there yet, and
# keeps those an earlier install listed.
get_filename_component(manifest_folder ${VORN_MANIFEST} DIRECTORY)
set(install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_MANDIR}/man3 ${CMAKE_INSTALL_LIBDIR}/libkwx/objects
    ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${manifest_folder})
file(GLOB kwx_members LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/libkwx/*)
foreach(member IN LISTS kwx_members)
  if(IS_DIRECTORY ${member})
    get_filename_component(member ${member} NAME)
    list(APPEND install_folders ${CMAKE_INSTALL_INCLUDEDIR}/libkwx/${member})
  endif()
endforeach()
install(CODE "
  set(vorn_made_folders)
  set(earlier \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VORN_MANIFEST}\")
  if(EXISTS \"\${earlier}\")
    file(STRINGS \"\${earlier}\" vorn_made_folders REGEX /\\$)
    list(TRANSFORM vorn_made_folders REPLACE /\\$ \"\")
  endif()
  foreach(folder ${install_folders})
    set(folder \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    while(NOT folder MATCHES \"^/?\$\" AND NOT IS_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
      list(APPEND vorn_made_folders \"\${folder}\")
      get_filename_component(folder \"\${folder}\" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES vorn_made_folders)
")

install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT shell)
# Stripped as Debian strips a program: the compilers' notes go with the symbols.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vorn\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  " COMPONENT shell)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/doc/vorn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT manual)

install(TARGETS kwx ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
# The headers include each other as "libkwx/...", so they keep the source layout under the
# include directory. kw_writer.h is the formatted-output units' own, written in C++.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/libkwx/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/libkwx
        COMPONENT library FILES_MATCHING PATTERN "*.h" PATTERN "kw_writer.h" EXCLUDE)
install(FILES ${KWX_OBJECT_FILES} DESTINATION ${CMAKE_INSTALL_LIBDIR}/libkwx/objects
        COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/doc/libkwx.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
        COMPONENT library)
# The pkg-config file names the prefix given at install time (cmake --install --prefix), which
# may differ from the one the build was configured with: it is written where it goes.
install(CODE "
  set(KWX_VERSION ${PROJECT_VERSION})
  set(KWX_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(KWX_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  set(pc_file \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/libkwx.pc\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${pc_file}\")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/libkwx.pc.in \"\$ENV{DESTDIR}\${pc_file}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc_file}\")
" COMPONENT library)

# A whole install (not one component) lists what it installed inside the installed tree, where
# uninstall.cmake finds it under the same DESTDIR and PREFIX: its files, then the folders it made,
# each with a final "/". This rule comes after every other.
install(CODE "
  set(manifest \"\${CMAKE_INSTALL_PREFIX}/${VORN_MANIFEST}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${manifest}\")
  list(SORT vorn_made_folders)
  list(TRANSFORM vorn_made_folders APPEND /)
  set(listed \${CMAKE_INSTALL_MANIFEST_FILES} \${vorn_made_folders})
  string(REPLACE \";\" \"\\n\" listed \"\${listed}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${manifest}\")
  file(WRITE \"\$ENV{DESTDIR}\${manifest}\" \"\${listed}\\n\")
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DPREFIX=${CMAKE_INSTALL_PREFIX}
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)
