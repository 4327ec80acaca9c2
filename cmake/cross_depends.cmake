# Read by cpack before it packs a Linux program built for another processor: dpkg-shlibdeps
# knows only the libraries of this machine's processor, so the C library the program needs is
# named here, at the highest version among the program's versioned symbols (GLIBC_2.34 needs
# libc6 2.34 or later), as the symbols files of the C library would have it. The files are
# dated as for every package.
include(${CPACK_DUNMAR_SOURCE_DIR}/cmake/package_date.cmake)
execute_process(COMMAND ${CPACK_DUNMAR_OBJDUMP} -T ${CPACK_DUNMAR_PROGRAM}
  OUTPUT_VARIABLE dynamicSymbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_DUNMAR_OBJDUMP} cannot read ${CPACK_DUNMAR_PROGRAM}")
endif()
string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+" versions "${dynamicSymbols}")
set(needed 0)
foreach(version IN LISTS versions)
  string(REPLACE "GLIBC_" "" version ${version})
  if(version VERSION_GREATER needed)
    set(needed ${version})
  endif()
endforeach()
if(needed STREQUAL 0)
  message(FATAL_ERROR "no versioned C library symbol in ${CPACK_DUNMAR_PROGRAM}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${needed})")
