# DOS: TOVIK.COM, a flat real-mode program for a 386 or later, and its .zip. The error table is
# plain logic, tested on the build machine with the rest.
list(APPEND tovik_unit_tests host/dos/dos_failure.cc host/dos/dos_failure_test.cc)
if(NOT TOVIK_HOST STREQUAL "dos")
  return()
endif()

# GCC in real mode compiles with the i386 C library's headers, which a 64-bit machine has only
# with its multilib package: say so here, not as a missing header halfway through the build.
include(CheckIncludeFileCXX)
check_include_file_cxx(cstdint tovik_dos_headers)
if(NOT tovik_dos_headers)
  message(FATAL_ERROR "The DOS build needs the 32-bit C and C++ headers: "
                      "apt-get install g++-12-multilib")
endif()

add_library(tovik_host STATIC
  host/dos/break_key.cc
  host/dos/byte_lock.cc
  host/dos/console_dos.cc
  host/dos/critical_error.cc
  host/dos/dos_calls.cc
  host/dos/dos_failure.cc
  host/dos/file_dos.cc
  host/dos/handlers.cc
  host/dos/node_reader_dos.cc
  host/dos/process_dos.cc
  host/dos/runtime.cc
  host/dos/start.cc)
# The runtime's own loops must not become calls to themselves.
set_source_files_properties(host/dos/runtime.cc PROPERTIES
  COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")

# A DOS program is its linked image copied out flat; the entry pulls in the start. `needs386` is
# the one of the start's two 386 messages (start.cc) that names the program: the other is dropped.
function(dos_program target name needs386)
  target_link_options(${target} PRIVATE -Wl,--undefined=_start -Wl,--defsym=needs386=${needs386})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${CMAKE_CURRENT_BINARY_DIR}/${name})
endfunction()
dos_program(tovik TOVIK.COM tovikNeeds386)
dos_program(tovikls TOVIKLS.COM tovikLsNeeds386)

# The program, its own manual as text, the board archive's description and the licence, with
# CR LF line ends.
add_custom_command(OUTPUT TOVIK.DOC FILE_ID.DIZ LICENSE
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/man/tovik.doc -DOUT=TOVIK.DOC
          -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/man/file_id.diz -DOUT=FILE_ID.DIZ
          -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=LICENSE
          -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
  DEPENDS man/tovik.doc man/file_id.diz LICENSE)
add_custom_target(dos_texts ALL DEPENDS TOVIK.DOC FILE_ID.DIZ LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TOVIK.COM ${CMAKE_CURRENT_BINARY_DIR}/TOVIKLS.COM
              ${CMAKE_CURRENT_BINARY_DIR}/TOVIK.DOC
              ${CMAKE_CURRENT_BINARY_DIR}/FILE_ID.DIZ ${CMAKE_CURRENT_BINARY_DIR}/LICENSE
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_SYSTEM_NAME dos)

# The DOS tests' helpers, built beside TOVIK.COM.
if(TOVIK_TEST_HELPERS)
  foreach(helper calls grab hold keys video)
    add_executable(${helper} tests/dos/${helper}.cc)
    target_link_libraries(${helper} PRIVATE tovik_host tovik_options)
    string(TOUPPER ${helper} name)
    dos_program(${helper} ${name}.COM tovikNeeds386)
  endforeach()
endif()
