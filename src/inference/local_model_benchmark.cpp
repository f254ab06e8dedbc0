#include "inference/local_model_benchmark.h"

#include <vector>

#include "text_folding.h"
#include "records/number_text.h"

namespace velmora::inference {
namespace {

// 2001-01-01T00:00:00Z in seconds since the Unix epoch.
constexpr double kReferenceDateOffset = 978307200.0;

std::string oneDecimalSeconds(double seconds) { return records::text::fixed(seconds, 1) + "s"; }

double runningMean(const std::optional<double>& average, std::int64_t runsBefore, double value) {
    if (!average || runsBefore < 1) return value;
    const double n = static_cast<double>(runsBefore);
    return (n * *average + value) / (n + 1);
}

}  // namespace

ReferenceDate referenceDate(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - kReferenceDateOffset;
}

std::string LocalModelBenchmark::statusLabel() const {
    const std::int64_t s = successCount;
    const std::int64_t f = failureCount;
    if (s == 0 && f == 0) return "No local data yet";
    if (s == 0 || s < f) return "Needs safer settings";
    if (s >= 3 && static_cast<double>(s) / static_cast<double>(s + f) >= 0.8) return "Stable here";
    return "Still learning this device";
}

std::string LocalModelBenchmark::performanceSummary() const {
    if (!averageTimeToFirstToken) {
        return "Run a quick local check or keep chatting to build a device-specific read.";
    }
    std::vector<std::string> parts{"Avg TTFT " + oneDecimalSeconds(*averageTimeToFirstToken)};
    if (averageTotalLatency) parts.push_back("Avg total " + oneDecimalSeconds(*averageTotalLatency));
    if (successCount > 0) parts.push_back(std::to_string(successCount) + (successCount == 1 ? " good run" : " good runs"));
    if (failureCount > 0) parts.push_back(std::to_string(failureCount) + " failed");
    std::string summary;
    for (const auto& part : parts) summary += (summary.empty() ? "" : " \u2022 ") + part;
    return summary;
}

LocalRuntimePreset LocalModelBenchmark::recommendedPreset(const LocalModelDescriptor& descriptor,
                                                          const DeviceCapabilitySnapshot& snapshot,
                                                          LocalRuntimePreset baseline) const {
    using P = LocalRuntimePreset;
    const std::int64_t s = successCount;
    const std::int64_t f = failureCount;
    const auto& t = averageTimeToFirstToken;
    const bool roomy = snapshot.memoryGB > 8.5;
    if (descriptor.id == LocalModelDescriptor::gemma4E2B().id && !roomy) {
        if (f > 0 || (t && *t > 5.5)) return P::safe16e;
        return baseline == P::deeperReplies ? P::balanced : baseline;
    }
    if (f >= 2 && s == 0) return roomy ? P::balanced : P::safe16e;
    if (s <= 0) return baseline;
    if (s >= 2 && t && *t >= 6.0) return P::fast;
    if (s >= 3 && f == 0 && t && *t <= 2.5 && roomy && !descriptor.runtimeSupport.isExperimental()) {
        return P::deeperReplies;
    }
    if (static_cast<double>(s) / static_cast<double>(s + f) >= 0.6) return baseline;
    return roomy ? P::balanced : P::safe16e;
}

bool LocalModelBenchmark::isExpectedCheckAnswer(std::string_view reply) {
    return lowercased(trimmingWhitespaceAndPunctuation(reply)) == "ready";
}

void LocalModelBenchmark::recordSuccess(std::string backendLabel, std::string runtimeSummary,
                                        std::optional<double> timeToFirstToken, double totalLatency,
                                        ReferenceDate now) {
    const std::int64_t runsBefore = successCount;
    successCount = runsBefore + 1;
    lastSuccessAt = now;
    lastBackendLabel = std::move(backendLabel);
    lastRuntimeSummary = std::move(runtimeSummary);
    lastError.reset();
    const std::int64_t samplesBefore =
        timeToFirstTokenSampleCount.value_or(averageTimeToFirstToken ? runsBefore : 0);
    if (timeToFirstToken) averageTimeToFirstToken = runningMean(averageTimeToFirstToken, samplesBefore, *timeToFirstToken);
    timeToFirstTokenSampleCount = samplesBefore + (timeToFirstToken ? 1 : 0);
    averageTotalLatency = runningMean(averageTotalLatency, runsBefore, totalLatency);
}

void LocalModelBenchmark::recordPassedCheck(std::string backendLabel, std::string runtimeSummary,
                                            std::optional<double> timeToFirstToken, double totalLatency,
                                            ReferenceDate now) {
    lastCheckRuntimeSummary = runtimeSummary;
    recordSuccess(std::move(backendLabel), std::move(runtimeSummary), timeToFirstToken, totalLatency, now);
    benchmarkCount += 1;
    lastCheckPassedAt = now;
}

bool LocalModelBenchmark::answersWith(const std::string& runtimeSummary) const {
    const auto laterThanFailure = [this](ReferenceDate at) { return !lastFailureAt || at > *lastFailureAt; };
    if (lastCheckPassedAt && lastCheckRuntimeSummary == runtimeSummary && laterThanFailure(*lastCheckPassedAt)) {
        return true;
    }
    return lastSuccessAt && lastRuntimeSummary == runtimeSummary && laterThanFailure(*lastSuccessAt);
}

void LocalModelBenchmark::recordFailure(std::string message, std::string runtimeSummary, ReferenceDate now) {
    failureCount += 1;
    lastFailureAt = now;
    lastError = std::move(message);
    lastRuntimeSummary = std::move(runtimeSummary);
}

nlohmann::ordered_json LocalModelBenchmark::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["modelID"] = modelID;
    json["successCount"] = successCount;
    json["failureCount"] = failureCount;
    json["benchmarkCount"] = benchmarkCount;
    const auto put = [&json](const char* key, const auto& value) {
        if (value) json[key] = *value;
    };
    put("averageTimeToFirstToken", averageTimeToFirstToken);
    put("averageTotalLatency", averageTotalLatency);
    put("lastBackendLabel", lastBackendLabel);
    put("lastRuntimeSummary", lastRuntimeSummary);
    put("lastError", lastError);
    put("lastSuccessAt", lastSuccessAt);
    put("lastFailureAt", lastFailureAt);
    put("lastCheckPassedAt", lastCheckPassedAt);
    put("lastCheckRuntimeSummary", lastCheckRuntimeSummary);
    put("timeToFirstTokenSampleCount", timeToFirstTokenSampleCount);
    return json;
}

std::optional<LocalModelBenchmark> LocalModelBenchmark::fromJSON(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    bool valid = true;
    const auto integer = [&](const char* key) -> std::int64_t {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer() ||
            (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
            valid = false;
            return 0;
        }
        return it->get<std::int64_t>();
    };
    const auto number = [&](const char* key) -> std::optional<double> {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (!it->is_number()) valid = false;
        return valid ? std::optional(it->get<double>()) : std::nullopt;
    };
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) valid = false;
        return valid ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    LocalModelBenchmark record;
    const auto id = json.find("modelID");
    if (id == json.end() || !id->is_string()) return std::nullopt;
    record.modelID = id->get<std::string>();
    record.successCount = integer("successCount");
    record.failureCount = integer("failureCount");
    record.benchmarkCount = integer("benchmarkCount");
    record.averageTimeToFirstToken = number("averageTimeToFirstToken");
    record.averageTotalLatency = number("averageTotalLatency");
    record.lastBackendLabel = text("lastBackendLabel");
    record.lastRuntimeSummary = text("lastRuntimeSummary");
    record.lastError = text("lastError");
    record.lastSuccessAt = number("lastSuccessAt");
    record.lastFailureAt = number("lastFailureAt");
    record.lastCheckPassedAt = number("lastCheckPassedAt");
    record.lastCheckRuntimeSummary = text("lastCheckRuntimeSummary");
    if (json.contains("timeToFirstTokenSampleCount")) record.timeToFirstTokenSampleCount = integer("timeToFirstTokenSampleCount");
    if (!valid) return std::nullopt;
    return record;
}

}  // namespace velmora::inference
