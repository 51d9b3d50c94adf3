# Helpers shared by every folder's CMakeLists.txt.

# gw_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable, linked with the project's test main (offscreen Qt,
# private profile and runtime directory), registered test by test with CTest.
function(gw_add_test name)
  if(NOT GW_BUILD_TESTS OR GW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gw_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# gw_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target; built only with -DGW_FUZZ=ON under clang.
function(gw_add_fuzzer name)
  if(NOT GW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY GW_FUZZERS ${name})
endfunction()
