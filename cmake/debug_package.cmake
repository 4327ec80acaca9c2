# Run by cpack after it has made the packages. The debug symbols package that cpack makes
# lists its files in md5sums under the folder it was staged in, gives the debug file the
# program's mode, and has no copyright file. It is made again here from the same files, with
# dpkg-deb: md5sums by package path, the debug file 0644, and /usr/share/doc/dunmar-dbgsym a
# link to the program package's folder, as Debian's own debug symbols packages have it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE debugFiles RELATIVE ${tree} ${tree}/usr/lib/debug/*)
  set(sums "")
  foreach(debugFile IN LISTS debugFiles)
    file(CHMOD ${tree}/${debugFile} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${tree}/${debugFile} sum)
    string(APPEND sums "${sum}  ${debugFile}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym
       SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
