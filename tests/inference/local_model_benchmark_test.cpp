#include "inference/local_model_benchmark.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
using D = LocalModelDescriptor;
using P = LocalRuntimePreset;

LocalModelBenchmark record(std::int64_t s, std::int64_t f, std::optional<double> ttft = std::nullopt,
                           std::optional<double> total = std::nullopt) {
    LocalModelBenchmark r;
    r.modelID = "m";
    r.successCount = s;
    r.failureCount = f;
    r.averageTimeToFirstToken = ttft;
    r.averageTotalLatency = total;
    return r;
}

TEST(LocalModelBenchmark, LabelsStabilityFromSuccessesAndFailures) {
    const struct {
        std::int64_t s, f;
        const char* label;
    } cases[] = {
        {0, 0, "No local data yet"},   {0, 1, "Needs safer settings"},       {1, 2, "Needs safer settings"},
        {2, 0, "Still learning this device"}, {1, 0, "Still learning this device"}, {4, 1, "Stable here"},
        {3, 0, "Stable here"},         {3, 1, "Still learning this device"}, {2, 2, "Still learning this device"},
        {8, 2, "Stable here"},         {7, 2, "Still learning this device"},
    };
    for (const auto& c : cases) EXPECT_EQ(record(c.s, c.f).statusLabel(), c.label) << c.s << "/" << c.f;
}

TEST(LocalModelBenchmark, SummarizesSpeedAndRuns) {
    const struct {
        LocalModelBenchmark r;
        const char* summary;
    } cases[] = {
        {record(3, 0), "Run a quick local check or keep chatting to build a device-specific read."},
        {record(3, 1, 1.83, 6.44), "Avg TTFT 1.8s \u2022 Avg total 6.4s \u2022 3 good runs \u2022 1 failed"},
        {record(1, 0, 2.0), "Avg TTFT 2.0s \u2022 1 good run"},
        {record(2, 0, 2.05, 3.0), "Avg TTFT 2.0s \u2022 Avg total 3.0s \u2022 2 good runs"},
        {record(0, 2, 0.96), "Avg TTFT 1.0s \u2022 2 failed"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.r.performanceSummary(), c.summary);
}

TEST(LocalModelBenchmark, RecommendsAPresetFromTheRecordTheModelAndTheMachine) {
    const DeviceCapabilitySnapshot m8{8.0, 50};
    const DeviceCapabilitySnapshot m16{16.0, 50};
    const struct {
        const char* name;
        LocalModelDescriptor d;
        DeviceCapabilitySnapshot n;
        LocalModelBenchmark r;
        P baseline;
        P expected;
    } cases[] = {
        {"E2B small Mac, one failure, fast", D::gemma4E2B(), m8, record(9, 1, 1.0), P::fast, P::safe16e},
        {"E2B small Mac, slow first text", D::gemma4E2B(), m8, record(3, 0, 5.6), P::balanced, P::safe16e},
        {"E2B small Mac, depth baseline", D::gemma4E2B(), m8, record(3, 0, 4.0), P::deeperReplies, P::balanced},
        {"E2B small Mac, other baseline", D::gemma4E2B(), m8, record(0, 0), P::fast, P::fast},
        {"E2B at 8.5 GB is still small", D::gemma4E2B(), {8.5, 0}, record(0, 1), P::fast, P::safe16e},
        {"E2B roomy Mac follows the general rules", D::gemma4E2B(), m16, record(2, 0, 6.0), P::balanced, P::fast},
        {"only failures, small", D::qwen3_0_6B(), m8, record(0, 2), P::deeperReplies, P::safe16e},
        {"only failures, roomy", D::qwen3_0_6B(), m16, record(0, 2), P::deeperReplies, P::balanced},
        {"one failure, no success", D::qwen3_0_6B(), m16, record(0, 1), P::fast, P::fast},
        {"slow at exactly 6.0", D::qwen3_0_6B(), m16, record(2, 0, 6.0), P::balanced, P::fast},
        {"5.9 is not slow", D::qwen3_0_6B(), m16, record(2, 0, 5.9), P::balanced, P::balanced},
        {"supported, quick and stable", D::gemma31B(), m16, record(5, 0, 2.0), P::balanced, P::deeperReplies},
        {"experimental on Mac keeps baseline", D::codeGemma7B(), m16, record(5, 0, 2.0), P::balanced, P::balanced},
        {"supported but small Mac", D::gemma31B(), m8, record(5, 0, 2.0), P::balanced, P::balanced},
        {"half failing, small", D::qwen3_0_6B(), m8, record(3, 3), P::deeperReplies, P::safe16e},
        {"half failing, roomy", D::qwen3_0_6B(), m16, record(3, 3), P::deeperReplies, P::balanced},
        {"rate 0.6 keeps baseline", D::qwen3_0_6B(), m8, record(3, 2), P::deeperReplies, P::deeperReplies},
    };
    for (const auto& c : cases) EXPECT_EQ(c.r.recommendedPreset(c.d, c.n, c.baseline), c.expected) << c.name;
}

TEST(LocalModelBenchmark, AcceptsOnlyTheWordReadyAsTheCheckAnswer) {
    for (const char* reply : {"ready", "Ready.", "  READY!\n", "\u201cReady\u201d", "...ready...", "\tready?!"}) {
        EXPECT_TRUE(LocalModelBenchmark::isExpectedCheckAnswer(reply)) << reply;
    }
    for (const char* reply : {"ready now", "I am ready", "", "read y", "ready\u2705", "not ready"}) {
        EXPECT_FALSE(LocalModelBenchmark::isExpectedCheckAnswer(reply)) << reply;
    }
}

TEST(LocalModelBenchmark, RecordsRunsAndKeepsRunningAverages) {
    LocalModelBenchmark r;
    r.modelID = "qwen3-0.6b";
    r.recordFailure("The local model could not answer.", "Stable mode \u2022 4096 ctx \u2022 768 reply", 10);
    EXPECT_EQ(r.failureCount, 1);
    EXPECT_EQ(r.lastError, "The local model could not answer.");
    EXPECT_EQ(r.lastFailureAt, 10.0);
    EXPECT_FALSE(r.averageTotalLatency);

    r.recordSuccess("Mac CPU", "a", 2.0, 6.0, 20);
    EXPECT_EQ(r.successCount, 1);
    EXPECT_FALSE(r.lastError) << "a success clears the last error";
    EXPECT_EQ(r.averageTimeToFirstToken, 2.0);
    EXPECT_EQ(r.averageTotalLatency, 6.0);
    r.recordSuccess("Mac CPU", "b", std::nullopt, 9.0, 30);
    EXPECT_EQ(r.averageTimeToFirstToken, 2.0) << "no first text measured: unchanged";
    EXPECT_EQ(r.averageTotalLatency, 7.5);
    r.recordPassedCheck("Mac CPU", "c", 5.0, 3.0, 40);
    EXPECT_EQ(r.successCount, 3);
    EXPECT_EQ(r.benchmarkCount, 1);
    // Only the two runs that had a first text are averaged: (2 + 5) / 2.
    EXPECT_EQ(r.averageTimeToFirstToken, 3.5);
    EXPECT_EQ(r.timeToFirstTokenSampleCount, 2);
    EXPECT_EQ(r.averageTotalLatency, 6.0);
    EXPECT_EQ(r.lastCheckPassedAt, 40.0);
    EXPECT_EQ(r.lastCheckRuntimeSummary, "c");
    EXPECT_EQ(r.lastRuntimeSummary, "c");
    EXPECT_EQ(r.lastSuccessAt, 40.0);
    EXPECT_EQ(r.failureCount, 1);
    EXPECT_EQ(referenceDate(std::chrono::system_clock::from_time_t(978307200 + 60)), 60.0);
}

TEST(LocalModelBenchmark, FirstTokenAverageCountsOnlyRunsWithAFirstToken) {
    // A record written before the sample count was kept counts every success as a sample.
    const auto legacy = LocalModelBenchmark::fromJSON(nlohmann::ordered_json::parse(
        R"({"modelID":"m","successCount":3,"failureCount":0,"benchmarkCount":0,"averageTimeToFirstToken":2.0})"));
    ASSERT_TRUE(legacy);
    EXPECT_FALSE(legacy->timeToFirstTokenSampleCount);
    auto r = *legacy;
    r.recordSuccess("Mac CPU", "s", 6.0, 1.0, 1);
    EXPECT_EQ(r.averageTimeToFirstToken, 3.0);  // (3 * 2 + 6) / 4
    EXPECT_EQ(r.timeToFirstTokenSampleCount, 4);
    for (int i = 0; i < 3; ++i) r.recordSuccess("Mac CPU", "s", std::nullopt, 1.0, 2);
    r.recordSuccess("Mac CPU", "s", 8.0, 1.0, 3);
    EXPECT_EQ(r.averageTimeToFirstToken, 4.0);  // (4 * 3 + 8) / 5: thinking-only runs add nothing
    EXPECT_EQ(r.timeToFirstTokenSampleCount, 5);
    EXPECT_EQ(r.successCount, 8);
    EXPECT_EQ(LocalModelBenchmark::fromJSON(r.toJSON()), r);
    EXPECT_EQ(r.toJSON().back(), 5);
}

TEST(LocalModelBenchmark, WritesPresentFieldsAndReadsOnlyWellTypedRecords) {
    LocalModelBenchmark r = record(2, 1, 1.5);
    r.lastSuccessAt = 788918400.5;
    EXPECT_EQ(r.toJSON().dump(),
              R"({"modelID":"m","successCount":2,"failureCount":1,"benchmarkCount":0,"averageTimeToFirstToken":1.5,)"
              R"("lastSuccessAt":788918400.5})");
    EXPECT_EQ(LocalModelBenchmark::fromJSON(r.toJSON()), r);
    EXPECT_EQ(LocalModelBenchmark::fromJSON(nlohmann::ordered_json::parse(
                  R"({"modelID":"m","successCount":0,"failureCount":0,"benchmarkCount":0,"lastError":null,"x":1})")),
              record(0, 0));
    for (const char* broken : {
             R"({"successCount":0,"failureCount":0,"benchmarkCount":0})",
             R"({"modelID":"m","failureCount":0,"benchmarkCount":0})",
             R"({"modelID":"m","successCount":1.5,"failureCount":0,"benchmarkCount":0})",
             R"({"modelID":"m","successCount":0,"failureCount":0,"benchmarkCount":0,"lastSuccessAt":"2024-01-01"})",
             R"({"modelID":"m","successCount":0,"failureCount":0,"benchmarkCount":0,"lastError":5})",
             R"([])",
         }) {
        EXPECT_EQ(LocalModelBenchmark::fromJSON(nlohmann::ordered_json::parse(broken)), std::nullopt) << broken;
    }
}

TEST(LocalModelBenchmarkStore, KeepsEveryModelAndAnUnreadableRecordSurvivesASave) {
    test::TempFolder folder;
    auto defaults = std::make_shared<platform::UserDefaults>(folder / "defaults.json");
    LocalModelBenchmarkStore store(defaults);
    EXPECT_TRUE(store.loadAll().empty());

    defaults->setData(LocalModelBenchmarkStore::key(),
                      R"({"a":{"modelID":"a","successCount":3,"failureCount":0,"benchmarkCount":1},)"
                      R"("future":{"modelID":"future","successCount":"many"}})");
    auto records = store.loadAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at("a").successCount, 3);

    records["b"] = record(1, 0);
    records["b"].modelID = "b";
    store.saveAll(records);
    const auto stored = nlohmann::ordered_json::parse(defaults->data(LocalModelBenchmarkStore::key()).value());
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored["future"]["successCount"], "many");
    EXPECT_EQ(LocalModelBenchmarkStore(defaults).loadAll(), records);

    defaults->setData(LocalModelBenchmarkStore::key(), "not json");
    EXPECT_TRUE(store.loadAll().empty());
}

}  // namespace
}  // namespace velmora::inference
