# Read by cpack before it builds the package: every time stamp in it is the time of the last
# commit (or, outside a git checkout, of the changelog's last entry), so that two builds of the
# same sources give the same file. A SOURCE_DATE_EPOCH given by the caller wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${CPACK_VORN_SOURCE_DIR}" -c "safe.directory=${CPACK_VORN_SOURCE_DIR}"
            log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT epoch MATCHES "^[0-9]+$")
    execute_process(
      COMMAND dpkg-parsechangelog -l "${CPACK_VORN_CHANGELOG}" -S Timestamp
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
