# Linux: tovik and tovikls for Linux and the Raspberry Pi, and the .deb. Unlike the other
# hosts, nothing of Linux's is built for a build machine of another host: its plain logic (the
# errno table, the ANSI numbers) is part of tovik_host, and its tests are added with it below,
# as the unit tests are only built where the Linux host is.
if(NOT TOVIK_HOST STREQUAL "linux")
  return()
endif()

add_library(tovik_host STATIC
  host/linux/byte_lock.cc
  host/linux/console_linux.cc
  host/linux/node_dir.cc
  host/linux/file_linux.cc
  host/linux/node_path.cc
  host/linux/node_reader_linux.cc
  host/linux/node_walk.cc
  host/linux/linux_failure.cc
  host/linux/process_linux.cc
  host/linux/signal_mask.cc
  host/linux/sgr.cc)
# 64-bit file offsets and inode numbers on a 32-bit build too (the Pi's armhf): a share whose
# inode numbers lie above 2^32 must not fail every fstat() with EOVERFLOW.
target_compile_definitions(tovik_host PRIVATE _FILE_OFFSET_BITS=64)
list(APPEND tovik_unit_tests
  host/linux/file_linux_test.cc
  host/linux/node_path_test.cc
  host/linux/linux_failure_test.cc
  host/linux/process_linux_test.cc
  host/linux/sgr_test.cc)

# A release build lets the compiler see across the tool's files, so that the host's small calls
# inline into the run instead of costing a call each; the tests' build too, so that the cost
# test measures the program that is shipped.
include(CheckIPOSupported)
check_ipo_supported(RESULT tovik_ipo LANGUAGES CXX)
if(tovik_ipo)
  set_property(TARGET ${tovik_programs} tovik_core tovik_host
               PROPERTY INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
  set_property(TARGET ${tovik_programs} tovik_core tovik_host
               PROPERTY INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
endif()
if(TOVIK_STATIC)
  foreach(program ${tovik_programs})
    target_link_options(${program} PRIVATE -static)
  endforeach()
endif()

# The program with its manual page, its licence and, as Debian's tools expect it in a .deb, a
# changelog and the reason for the static binary.
include(GNUInstallDirs)
install(TARGETS ${tovik_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(page tovik.1 tovikls.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9n < ${PROJECT_SOURCE_DIR}/man/${page} > ${page}.gz
    DEPENDS man/${page})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(manual ALL DEPENDS tovik.1.gz tovikls.1.gz)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
configure_file(packaging/changelog.in changelog @ONLY)
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9n < ${CMAKE_CURRENT_BINARY_DIR}/changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog)
add_custom_target(deb_changelog ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TOVIK_STATIC)
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME tovik)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(TOVIK_DEB_ARCHITECTURE)  # named by a cross toolchain; else dpkg's own
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TOVIK_DEB_ARCHITECTURE})
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Run in the directory of one TriBBS node, tovik writes the three flag words\nthat set the slowest caller speed the node accepts into node.dat; tovikls\nshows the floor that each node has now.")
if(NOT TOVIK_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
