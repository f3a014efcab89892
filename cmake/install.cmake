# Installation: the shell and its manual page, and libkwx for C programs (the static library, its
# headers, the ten formatted-output objects and a pkg-config file). `make install` drives it with
# PREFIX and DESTDIR; the uninstall target removes what install_manifest.txt lists.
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
# The pkg-config file names the prefix given at install time (cmake --install --prefix), which
# may differ from the one the build was configured with.
install(CODE "
  set(KWX_VERSION ${PROJECT_VERSION})
  set(KWX_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(KWX_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/libkwx.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/libkwx.pc
                 @ONLY)
  file(INSTALL DESTINATION \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig TYPE FILE
       FILES ${PROJECT_BINARY_DIR}/pkgconfig/libkwx.pc)
" COMPONENT library)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  VERBATIM)
