# velmora_add_test(<name> SOURCES ... LIBS ... [SHARDS <n>])
# One GoogleTest executable per module. CTest runs it as <n> processes (default one), each taking
# every n-th test: a process per test case would pay the program's start-up, and under the
# sanitizers that cost more than the tests themselves. Run one case with --gtest_filter.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  velmora_use_pch(${name})
  target_compile_definitions(${name} PRIVATE VELMORA_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(ARG_SHARDS GREATER 1)
      set(test "${name}.${shard}")
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
      "VELMORA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
