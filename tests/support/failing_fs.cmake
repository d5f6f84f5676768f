# failing_fs (tests/failing_fs/): a FUSE file system that fails on purpose. Built for the build
# machine, by a cross build too, where libfuse3 is there: FAILING_FS names where it is made,
# and a test without it there skips.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  ExternalProject_Add(failing_fs_native
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/failing_fs
    BINARY_DIR ${CMAKE_BINARY_DIR}/failing_fs
    CMAKE_ARGS -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/failing_fs ${CMAKE_BINARY_DIR}/failing_fs)
endif()
set(FAILING_FS "${CMAKE_BINARY_DIR}/failing_fs/failing_fs")
set(failing_fs_target failing_fs_native)
if(TARGET failing_fs)
  set(FAILING_FS "$<TARGET_FILE:failing_fs>")
  set(failing_fs_target failing_fs)
endif()
