#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inference/device_capability.h"
#include "inference/local_model_descriptor.h"
#include "inference/local_runtime_settings.h"
#include "platform/user_defaults.h"

namespace velmora::inference {

// Seconds since 2001-01-01T00:00:00Z, the date form of the benchmark records.
using ReferenceDate = double;
ReferenceDate referenceDate(std::chrono::system_clock::time_point time);

// How reliably and how fast one model has run on this machine.
struct LocalModelBenchmark {
    std::string modelID;
    std::int64_t successCount = 0;
    std::int64_t failureCount = 0;
    std::int64_t benchmarkCount = 0;
    std::optional<double> averageTimeToFirstToken;
    std::optional<double> averageTotalLatency;
    std::optional<std::string> lastBackendLabel;
    std::optional<std::string> lastRuntimeSummary;
    std::optional<std::string> lastError;
    std::optional<ReferenceDate> lastSuccessAt;
    std::optional<ReferenceDate> lastFailureAt;
    std::optional<ReferenceDate> lastCheckPassedAt;
    std::optional<std::string> lastCheckRuntimeSummary;
    // How many runs averageTimeToFirstToken covers: a run without a first answer character
    // adds no sample. Absent in records written before it was kept; those count every success.
    std::optional<std::int64_t> timeToFirstTokenSampleCount;

    friend bool operator==(const LocalModelBenchmark&, const LocalModelBenchmark&) = default;

    // "No local data yet", "Needs safer settings", "Stable here" or "Still learning this device".
    std::string statusLabel() const;
    // "Avg TTFT 1.8s • Avg total 6.4s • 3 good runs • 1 failed", or the invitation to measure.
    std::string performanceSummary() const;
    // The preset these runs suggest, starting from the model's baseline preset.
    LocalRuntimePreset recommendedPreset(const LocalModelDescriptor& descriptor, const DeviceCapabilitySnapshot& snapshot,
                                         LocalRuntimePreset baseline) const;

    // A reply to the quick check passes when it is the word "ready", whatever its case and
    // the spaces and punctuation around it.
    static bool isExpectedCheckAnswer(std::string_view reply);
    // Whether the model is known to answer under these settings: a passed check, or a reply
    // the user received, with this runtime summary and no failure recorded since.
    bool answersWith(const std::string& runtimeSummary) const;
    static constexpr std::string_view kCheckPrompt = "For this check, reply with exactly the word ready.";

    // A successful private reply; timeToFirstToken is absent when no first text was measured.
    void recordSuccess(std::string backendLabel, std::string runtimeSummary, std::optional<double> timeToFirstToken,
                       double totalLatency, ReferenceDate now);
    // A passed quick check: a success that also counts as a check.
    void recordPassedCheck(std::string backendLabel, std::string runtimeSummary,
                           std::optional<double> timeToFirstToken, double totalLatency, ReferenceDate now);
    // A failed reply or check (not a cancellation, which is not recorded).
    void recordFailure(std::string message, std::string runtimeSummary, ReferenceDate now);

    nlohmann::ordered_json toJSON() const;
    // Absent when a required key is missing or any key has the wrong type.
    static std::optional<LocalModelBenchmark> fromJSON(const nlohmann::ordered_json& json);
};

// Every model's record in the user defaults, under one JSON object keyed by model id.
// A record that cannot be read is left out of loadAll() and kept as stored by saveAll()
// unless the saved map holds that model.
class LocalModelBenchmarkStore final {
public:
    explicit LocalModelBenchmarkStore(std::shared_ptr<platform::UserDefaults> defaults);

    static std::string key();  // <bundle id>.local-model-benchmarks

    std::map<std::string, LocalModelBenchmark> loadAll() const;
    // Written now, throws std::filesystem::filesystem_error when the preferences cannot be written.
    void saveAll(const std::map<std::string, LocalModelBenchmark>& records,
                 platform::PreferenceWrite write = platform::PreferenceWrite::now);

private:
    nlohmann::ordered_json storedObject() const;

    std::shared_ptr<platform::UserDefaults> defaults_;
};

}  // namespace velmora::inference
