# Read by cpack before it packs: every file in a package is dated with the time of the commit
# it is made from (or SOURCE_DATE_EPOCH when it is set), so that the same commit gives the same
# package on any day.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${CPACK_DUNMAR_SOURCE_DIR}
    OUTPUT_VARIABLE commitTime OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR commitTime STREQUAL "")
    message(FATAL_ERROR "not a git checkout: set SOURCE_DATE_EPOCH to the release's time")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commitTime})
endif()
