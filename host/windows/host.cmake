# Windows: tovik.exe, cross-built with mingw-w64, and its .zip. The command tail, the console's
# attributes and the error table are plain logic, tested on the build machine with the rest.
list(APPEND tovik_unit_tests
  host/windows/command_tail.cc
  host/windows/command_tail_test.cc
  host/windows/console_attribute.cc
  host/windows/console_attribute_test.cc
  host/windows/windows_failure.cc
  host/windows/windows_failure_test.cc)
if(NOT TOVIK_HOST STREQUAL "windows")
  return()
endif()

add_library(tovik_host STATIC
  host/windows/command_tail.cc
  host/windows/console_attribute.cc
  host/windows/console_windows.cc
  host/windows/file_windows.cc
  host/windows/process_windows.cc
  host/windows/windows_failure.cc)
if(TOVIK_STATIC)
  target_link_options(tovik PRIVATE -static)
endif()

# The program and what a sysop reads, with CR LF line ends, laid out as in the tree so that
# every link between the pages resolves in the unpacked .zip.
install(TARGETS tovik RUNTIME DESTINATION .)
file(GLOB pages RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/docs/*.md)
set(zip_texts)
foreach(text README.md LICENSE man/tovik.1 man/tovik.doc ${pages})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/zip/${text})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${text} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
    DEPENDS ${text})
  list(APPEND zip_texts ${out})
  get_filename_component(where ${text} DIRECTORY)
  install(FILES ${out} DESTINATION ./${where})
endforeach()
add_custom_target(windows_texts ALL DEPENDS ${zip_texts})
install(DIRECTORY docs/images DESTINATION docs FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()

# The wine tests' helpers, built beside tovik.exe.
if(TOVIK_TEST_HELPERS)
  add_library(test_helper STATIC tests/wine/helper_command.cc host/windows/command_tail.cc)
  target_include_directories(test_helper PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(helper hold_open on_console)
    add_executable(${helper} tests/wine/${helper}.cc)
    target_link_libraries(${helper} PRIVATE test_helper)
    target_link_options(${helper} PRIVATE -static)
  endforeach()
endif()
