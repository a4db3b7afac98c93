# One library per source folder: every .cpp directly in the folder belongs to
# it (main.cpp, main_batch.cpp and main_module.cpp are the entry points of the
# program and of the window's module, and stay out).
# A folder with no sources yet becomes an interface library, so the tree
# configures while it grows.
function(tav_folder_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main(_batch|_module)?\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# One test program per test folder, linked with the libraries it tests.
function(tav_folder_tests name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tav_test_support GTest::gtest_main GTest::gmock ${ARGN})
  # The program and source paths reach the tests as compile definitions
  # (tests/support/test_paths.h); the environment carries one variable only,
  # because gtest_discover_tests splits a list-valued ENVIRONMENT apart.
  target_compile_definitions(${name} PRIVATE TAV_TEST_BINARY="$<TARGET_FILE:tav>"
                                             TAV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
