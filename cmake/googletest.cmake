# GoogleTest for a test tree built on its own (tests/setup as a project): the
# installed package natively, the sources Debian ships when cross compiling.
# In the whole tree, tests/CMakeLists.txt has already provided it.
include_guard(GLOBAL)
include(GoogleTest)

if(NOT TARGET GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

# Registers a GoogleTest program with CTest. Natively every test case is its own
# CTest test; under Wine each start is costly, so the program runs once whole.
function(coursebook_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
