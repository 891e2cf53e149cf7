# Registers a GoogleTest program with CTest. Natively every test case is its own CTest test;
# in a cross-build each program is one CTest test, run once under the emulator (Wine), because
# starting a Wine process per test case would cost more than the tests themselves.
include(GoogleTest)

function(teclandia_gtest_tests target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    cmake_parse_arguments(arg "" "" "PROPERTIES" ${ARGN})
    if(arg_PROPERTIES)
      set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    gtest_discover_tests(${target} ${ARGN})
  endif()
endfunction()
