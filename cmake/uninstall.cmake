# Removes what a whole install put under $ENV{DESTDIR}${PREFIX}: every file its list names, then
# the directories of vorn's and libkwx's own that are left empty; directories shared with other
# programs (bin, share/man ...) stay. Run as cmake -DPREFIX=... -P uninstall.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)
set(root "$ENV{DESTDIR}${PREFIX}")
set(manifest "${root}/${VORN_MANIFEST}")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "no vorn is installed under ${root} (there is no ${manifest}): "
                      "uninstall takes the DESTDIR and PREFIX that install was given")
endif()

# Is dir one of the installed tree's own directories (include/libkwx/..., lib/libkwx/...,
# share/vorn), judged below the prefix so that a prefix's own name never counts?
function(is_own_directory dir result)
  file(RELATIVE_PATH below "${root}" "${dir}")
  if(NOT below MATCHES "^\\.\\./"
     AND (below MATCHES "(^|/)libkwx(/|$)" OR below STREQUAL "share/vorn"))
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS "${manifest}" installed)
foreach(file IN LISTS installed)
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  is_own_directory("${dir}" own)
  while(own AND IS_DIRECTORY "${dir}")
    file(GLOB left LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
    is_own_directory("${dir}" own)
  endwhile()
endforeach()
