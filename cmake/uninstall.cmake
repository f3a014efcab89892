# Removes what a whole install put under $ENV{DESTDIR}${PREFIX}: every file its list names, then
# the folders it lists as its own making (those with a final "/"), deepest first, each when it is
# empty: a folder that was there before, or that now holds something else, stays. Run as
# cmake -DPREFIX=... -P uninstall.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/manifest.cmake)
set(root "$ENV{DESTDIR}${PREFIX}")
set(manifest "${root}/${VORN_MANIFEST}")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "no vorn is installed under ${root} (there is no ${manifest}): "
                      "uninstall takes the DESTDIR and PREFIX that install was given")
endif()

file(STRINGS "${manifest}" installed)
set(folders)
foreach(entry IN LISTS installed)
  if(entry MATCHES "/$")
    list(APPEND folders "$ENV{DESTDIR}${entry}")
  elseif(EXISTS "$ENV{DESTDIR}${entry}" OR IS_SYMLINK "$ENV{DESTDIR}${entry}")
    message(STATUS "Removing: $ENV{DESTDIR}${entry}")
    file(REMOVE "$ENV{DESTDIR}${entry}")
  endif()
endforeach()

# A folder sorts after the folders above it.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}*" "${folder}.*")
    if(left)
      message(STATUS "Keeping: ${folder} (not empty)")
    else()
      message(STATUS "Removing: ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
