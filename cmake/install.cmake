# Installation: the shell and its manual page, and libkwx for C programs (the static library, its
# headers, the ten formatted-output objects, a pkg-config file and the manual page libkwx(3)).
# `make install` drives it with PREFIX and DESTDIR. Nothing is written into the build tree, so
# that an install as root leaves it as its owner built it.
include(GNUInstallDirs)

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
# uninstall.cmake finds it under the same DESTDIR and PREFIX. This rule comes after every other.
include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)
install(CODE "
  set(manifest \"\${CMAKE_INSTALL_PREFIX}/${VORN_MANIFEST}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${manifest}\")
  string(REPLACE \";\" \"\\n\" listed \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${manifest}\")
  file(WRITE \"\$ENV{DESTDIR}\${manifest}\" \"\${listed}\\n\")
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DPREFIX=${CMAKE_INSTALL_PREFIX}
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)
