# The same commit gives the same bytes from any folder on any day. Wherever the compiler names a
# file (the debug information, assertion texts, the folder it compiled in), the source folder
# is recorded as /usr/src/dunmar, and a build folder outside it as /usr/src/dunmar-build. The
# Windows linker writes no time stamp into the program. The packages take the time of the
# commit for every file they hold (see cmake/packaging.cmake).
set(DUNMAR_RECORDED_SOURCE_DIR /usr/src/dunmar)
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${CMAKE_BINARY_DIR}" DUNMAR_BUILD_INSIDE_SOURCE)
if(NOT DUNMAR_BUILD_INSIDE_SOURCE)
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=${DUNMAR_RECORDED_SOURCE_DIR}-build)
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${DUNMAR_RECORDED_SOURCE_DIR})
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
