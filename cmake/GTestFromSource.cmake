# GoogleTest built from Debian's source package, for the builds whose
# compiler has no GoogleTest of its own (the Windows cross build, the page
# build), with the GTest:: names find_package gives elsewhere.
macro(vemu_gtest_from_source)
  set(VEMU_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to compile")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VEMU_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endmacro()
