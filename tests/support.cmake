# What the tests of every host share: a node directory of their own, the bytes of node.dat, the
# screens, and runs of a program on pipes, on a terminal or in the background.
if(NOT TARGET tovik_test_support)
  add_library(tovik_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/child_process.cc
              ${CMAKE_CURRENT_LIST_DIR}/node_fixture.cc)
  target_include_directories(tovik_test_support PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tovik_test_support PUBLIC GTest::gmock GTest::gtest)
endif()
