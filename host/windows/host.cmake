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
  host/windows/byte_lock.cc
  host/windows/command_tail.cc
  host/windows/console_attribute.cc
  host/windows/console_windows.cc
  host/windows/ending.cc
  host/windows/file_windows.cc
  host/windows/node_reader_windows.cc
  host/windows/process_windows.cc
  host/windows/windows_failure.cc)
if(TOVIK_STATIC)
  foreach(program ${tovik_programs})
    target_link_options(${program} PRIVATE -static)
  endforeach()
endif()

# The Windows that the programs run on, as the .zip's texts name it (.ci/packages holds it to
# the PE header), and the .zip's name.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(zip_windows "Windows XP and later, 32-bit or 64-bit")
  set(CPACK_SYSTEM_NAME win32)
else()
  set(zip_windows "64-bit Windows (the win32 .zip is for 32-bit Windows)")
  set(CPACK_SYSTEM_NAME win64)
endif()

# The programs and what a sysop reads, with CR LF line ends: the .zip's own README, the Windows
# page, the fatal report's, the Windows manuals and the licence, as TREE=ZIP pairs. A link to a
# page that the .zip does not hold is left as its words.
install(TARGETS ${tovik_programs} RUNTIME DESTINATION .)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(zip_layout packaging/windows/README.md=README.md docs/windows.md=docs/windows.md
    docs/fatal-report.md=docs/fatal-report.md LICENSE=LICENSE.TXT man/tovik.txt=TOVIK.TXT
    man/tovikls.txt=TOVIKLS.TXT)
set(zip_texts)
foreach(pair IN LISTS zip_layout)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 text)
  list(GET pair 1 name)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/zip/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/zip_text.py
            ${PROJECT_SOURCE_DIR} ${text} ${out} "${zip_windows}" ${zip_layout}
    DEPENDS ${text} packaging/zip_text.py
    VERBATIM)
  list(APPEND zip_texts ${out})
  get_filename_component(where ${name} DIRECTORY)
  install(FILES ${out} DESTINATION ./${where})
endforeach()
add_custom_target(windows_texts ALL DEPENDS ${zip_texts})

set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The wine tests' helpers, built beside tovik.exe.
if(TOVIK_TEST_HELPERS)
  add_library(test_helper STATIC tests/wine/helper_command.cc host/windows/command_tail.cc)
  target_include_directories(test_helper PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(test_helper PUBLIC tovik_warnings)
  foreach(helper console_cells end_when hold_open on_console)
    add_executable(${helper} tests/wine/${helper}.cc)
    target_link_libraries(${helper} PRIVATE test_helper)
    target_link_options(${helper} PRIVATE -static)
  endforeach()
endif()
