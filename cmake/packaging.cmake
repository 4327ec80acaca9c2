# What is installed, and the packages made of it: on Linux a Debian package and its debug
# symbols package, on Windows a zip.

# The package maintainer, named in the packages, the changelog and the copyright file.
set(DUNMAR_MAINTAINER "dunmar maintainers <maintainers@dunmar.org>")

include(GNUInstallDirs)
install(TARGETS dunmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  install(FILES packaging/README-windows.txt DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  # The manual page and the changelog are compressed as Debian wants them: gzip -9, and -n so
  # that no name or time stamp makes two builds differ.
  set(docs ${CMAKE_BINARY_DIR}/packaging)
  configure_file(packaging/copyright.in ${docs}/copyright @ONLY)
  configure_file(packaging/changelog.in ${docs}/changelog @ONLY)
  add_custom_command(OUTPUT ${docs}/dunmar.1.gz ${docs}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dunmar.1 ${docs}/dunmar.1
    COMMAND gzip -9nf ${docs}/dunmar.1
    COMMAND gzip -9nkf ${docs}/changelog
    DEPENDS dunmar.1 ${docs}/changelog
    VERBATIM)
  add_custom_target(compressed_docs ALL DEPENDS ${docs}/dunmar.1.gz ${docs}/changelog.gz)
  install(FILES ${docs}/dunmar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME dunmar)
set(CPACK_PACKAGE_VENDOR "The dunmar developers")
set(CPACK_PACKAGE_CONTACT "${DUNMAR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "counts the ordered pairs among the segments of a file")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Reads work/E/dunmar.in under the current directory (drive C:), counts the\npairs of segments that pass an order test, and writes the count to\nwork/E/dunmar.out.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The debug information moves into dunmar-dbgsym, under the program's build-id; the program in
# dunmar is stripped and keeps a link to it.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debug_package.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Read by cpack when it runs: dates every packaged file with the commit's time.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_date.cmake)
set(CPACK_DUNMAR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  # A Linux program for another processor: the package carries Debian's name for it, and the
  # C library it needs is found from the program itself when cpack runs.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  else()
    message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cross_depends.cmake)
  set(CPACK_DUNMAR_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_DUNMAR_PROGRAM ${CMAKE_BINARY_DIR}/dunmar)
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
