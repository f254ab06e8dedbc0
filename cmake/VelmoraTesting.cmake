# Test sources whose file-local helpers share names with another's in the same batch, or that
# include a header with a member Qt's `signals` keyword would replace after a Qt header.
set(VELMORA_COMPILED_ALONE
  tests/app/chat/chat_test_fixture.cpp
  tests/app/chat/reply_lenses_test.cpp
  tests/app/chat/runtime_prompt_test.cpp
  tests/app/chat/session_recap_test.cpp
  tests/app/chat/turn_context_test.cpp
  tests/app/models/model_downloads_test.cpp
  tests/assistant/personalization_builder_test.cpp
  tests/assistant/prompt_text_test.cpp
  tests/assistant/text_test.cpp
  tests/assistant/turn_digests_test.cpp
  tests/assistant/turn_planner_test.cpp
  tests/images/networks_test.cpp
  tests/images/safety_checker_test.cpp
  tests/inference/local_runtime_settings_test.cpp
  tests/inference_service/service_validation_test.cpp
  tests/lifecontext/mail_browser_reader_test.cpp
  tests/lm/prefill_test.cpp
  tests/lm/transformer_test.cpp
  tests/relationships/people_conversation_draft_test.cpp
  tests/relationships/people_in_vault_test.cpp
  tests/relationships/people_operations_test.cpp
  tests/relationships/person_context_test.cpp
  tests/relationships/photo_references_test.cpp
  tests/relationships/relationship_people_store_test.cpp
  tests/relationships/relationship_person_test.cpp
  tests/relationships/replay_analysis_test.cpp
  tests/ui/wallet_view_test.cpp
  tests/vault/current_exports_import_test.cpp
  tests/wallet/local_private_offer_catalog_test.cpp
  tests/wallet/local_private_offer_matcher_test.cpp
  tests/wallet/local_wallet_balance_service_test.cpp
  tests/wallet/local_wallet_records_test.cpp
  tests/wallet/local_wallet_store_test.cpp
  tests/worldmodel/consolidation_application_test.cpp
  tests/worldmodel/consolidation_policy_test.cpp
  tests/worldmodel/consolidation_privacy_explanation_test.cpp
  tests/worldmodel/consolidation_run_test.cpp
  tests/worldmodel/consolidation_scheduling_test.cpp
  tests/worldmodel/consolidation_validation_test.cpp
  tests/worldmodel/personal_world_model_adapter_test.cpp
  tests/worldmodel/proposal_decoder_test.cpp
  tests/worldmodel/proposal_generator_test.cpp
)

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
  # Test sources share their heavy headers (GoogleTest, Qt, JSON); compiled 32 at a time they are
  # parsed once per batch.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VELMORA_UNITY} UNITY_BUILD_BATCH_SIZE 32)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE)
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
    if(path IN_LIST VELMORA_COMPILED_ALONE)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  target_compile_definitions(${name} PRIVATE VELMORA_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(ARG_SHARDS GREATER 1)
      set(test "${name}.${shard}")
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
    # OMP_WAIT_POLICY: OpenMP threads (the image networks') sleep as soon as their work ends. CTest runs
    # many programs at once, and threads spinning for the next product would take the cores the
    # others need.
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
      "VELMORA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};OMP_WAIT_POLICY=passive")
  endforeach()
endfunction()
