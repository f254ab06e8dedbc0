#include "inference/local_runtime_settings.h"

#include <gtest/gtest.h>

namespace velmora::inference {
namespace {
using D = LocalModelDescriptor;
using P = LocalRuntimePreset;
using B = LocalRuntimeBackendPreference;
using R = ClosedRange<std::int64_t>;

const DeviceCapabilitySnapshot k8GB{8.0, 100};
const DeviceCapabilitySnapshot k16GB{16.0, 100};

LocalModelDescriptor model(const char* fileName, std::int64_t memoryGB, double storageGB = 1.0) {
    LocalModelDescriptor d = D::qwen3_0_6B();
    d.id = "discovered-test";
    d.fileName = fileName;
    d.minimumMemoryGB = memoryGB;
    d.estimatedStorageGB = storageGB;
    return d;
}

TEST(LocalRuntimeLimits, FollowTheWindowAndSizeOfEachModel) {
    const struct {
        LocalModelDescriptor descriptor;
        R context;
        R reply;
    } cases[] = {
        {D::qwen3_0_6B(), {2048, 4096}, {256, 1024}},
        {D::lfm2_5WebGPU230M(), {2048, 4096}, {256, 1024}},
        {D::qwen2_5_1_5B(), {2048, 4096}, {256, 1024}},
        {D::deepSeekR1DistillQwen1_5B(), {2048, 4096}, {256, 1024}},
        {D::gemma4E2B(), {2048, 4096}, {256, 1024}},
        {D::phi4Mini(), {2048, 4096}, {256, 1024}},
        {D::qwen3_4B(), {2048, 4096}, {256, 1024}},
        // Its GGUF file name has no window marker; the build table carries its 8K.
        {D::vibeThinker3B8K(), {2048, 8192}, {256, 2048}},
        {D::codeGemma7B(), {2048, 4096}, {256, 1024}},
        {D::gemma3nE2B(), {2048, 4096}, {256, 1024}},
        {D::gemma3nE4B(), {2048, 4096}, {256, 1024}},
        {D::gemma31B(), {2048, 4096}, {256, 1024}},
        {D::gemma3270M(), {2048, 4096}, {256, 1024}},
        {D::gemma4E4B(), {2048, 4096}, {256, 1024}},
        {D::gemma412B(), {2048, 4096}, {256, 1024}},
        {D::gemma426BA4B(), {2048, 4096}, {256, 1024}},
        {D::gemma4E4BObliterated(), {2048, 4096}, {256, 1024}},
        {model("m_ekv512.bin", 4), {512, 512}, {256, 256}},
        {model("m_ekv256.bin", 4), {512, 512}, {256, 256}},
        {model("m_ekv1536.bin", 4), {1536, 1536}, {256, 384}},
        {model("m_ekv32768.bin", 12), {2048, 8192}, {256, 2048}},
        {model("m_ekv32768.bin", 8, 8.0), {2048, 8192}, {256, 2048}},
        {model("m_ekv32768.bin", 8), {2048, 16384}, {256, 4096}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor.fileName);
        for (const auto& snapshot : {k8GB, k16GB}) {
            const LocalRuntimeLimits l = LocalRuntimeSettings::limits(c.descriptor, snapshot);
            EXPECT_EQ(l.contextWindowRange, c.context);
            EXPECT_EQ(l.maxOutputRange, c.reply);
            EXPECT_EQ(l.backendPreferences, (std::vector<B>{B::automatic, B::cpuOnly}));
            EXPECT_EQ(l.temperatureRange, (ClosedRange<double>{0.45, 1.2}));
            EXPECT_EQ(l.topKRange, (R{16, 128}));
            EXPECT_EQ(l.topPRange, (ClosedRange<double>{0.8, 1.0}));
            EXPECT_EQ(l.cpuPrefillChunkRange, (R{128, 1024}));
        }
    }
}

TEST(LocalRuntimeGrid, SnapsFromTheLowerBoundAndKeepsTheUpperBoundReachable) {
    using runtime_grid::clamp;
    const struct {
        std::int64_t value;
        R range;
        std::int64_t step;
        std::int64_t expected;
    } integers[] = {
        {5000, {2048, 5000}, 256, 5000}, {4990, {2048, 5000}, 256, 4864}, {4992, {2048, 5000}, 256, 5000},
        {3000, {512, 16384}, 256, 3072}, {0, {1, 128}, 1, 1},             {100, {128, 1024}, 64, 128},
        {10, {0, 100}, 0, 10},           {-5, {0, 100}, 0, 0},            {2176, {2048, 4096}, 256, 2304},
    };
    for (const auto& c : integers) EXPECT_EQ(clamp(c.value, c.range, c.step), c.expected) << c.value;

    const struct {
        double value;
        ClosedRange<double> range;
        double step;
        double expected;
    } doubles[] = {
        {0.7, {0.0, 1.5}, 0.05, 0.7000000000000001},
        {0.7000000000000001, {0.45, 1.2}, 0.05, 0.7},
        {0.95, {0.8, 1.0}, 0.01, 0.9500000000000001},
        {2.0, {0.45, 1.2}, 0.05, 1.2},
        {0.1, {0.45, 1.2}, 0.05, 0.45},
        {-1.0, {0.0, 1.5}, 0.05, 0.0},
        {std::nan(""), {0.45, 1.2}, 0.05, 0.45},
    };
    for (const auto& c : doubles) EXPECT_EQ(clamp(c.value, c.range, c.step), c.expected) << c.value;
}

TEST(LocalRuntimeGrid, PrefersTheSmallerOfTwoEquallyNearChunks) {
    using runtime_grid::nearestAllowedValue;
    EXPECT_EQ(nearestAllowedValue(576, {128, 1024}), 128);
    EXPECT_EQ(nearestAllowedValue(577, {128, 1024}), 1024);
    EXPECT_EQ(nearestAllowedValue(576, {1024, 128}), 128);
    EXPECT_EQ(nearestAllowedValue(300, {}), 300);
    EXPECT_EQ(runtime_grid::supportedPrefillChunks(D::gemma4E2B(), {8.6, 0}), (std::vector<std::int64_t>{128, 1024}));
    EXPECT_EQ(runtime_grid::supportedPrefillChunks(D::gemma4E2B(), {8.5, 0}), (std::vector<std::int64_t>{128}));
    EXPECT_EQ(runtime_grid::supportedPrefillChunks(D::gemma4E4B(), {64, 0}), std::nullopt);
}

TEST(LocalRuntimeSettings, ClampsEachFieldIntoTheModelsLimits) {
    LocalRuntimeSettings wild{B::gpuOnly, 100000, 1, 2.0, 0, 0.1, 100};
    const auto clamped = wild.clamped(D::qwen3_0_6B(), k16GB);
    EXPECT_EQ(clamped, (LocalRuntimeSettings{B::automatic, 4096, 256, 1.2, 16, 0.8, 128}));
    const auto vibe = LocalRuntimeSettings{B::cpuOnly, 9000, 5000, 0.5, 200, 1.5, 5000}.clamped(D::vibeThinker3B8K(), k8GB);
    EXPECT_EQ(vibe, (LocalRuntimeSettings{B::cpuOnly, 8192, 2048, 0.5, 128, 1.0, 1024}));
    const auto defaults = LocalRuntimeSettings{}.clamped(D::qwen3_0_6B(), k8GB);
    EXPECT_EQ(defaults.temperature, 0.7);
    EXPECT_EQ(defaults.topP, 0.9500000000000001);
}

TEST(LocalRuntimeSettings, NormalizesOntoTheFixedGrids) {
    const LocalRuntimeSettings n = LocalRuntimeSettings{B::gpuOnly, 3000, 100, 0.7, 0, 0.05, 2000}.normalized();
    EXPECT_EQ(n, (LocalRuntimeSettings{B::gpuOnly, 3072, 128, 0.7000000000000001, 1, 0.1, 1024}));
    const LocalRuntimeSettings high = LocalRuntimeSettings{B::automatic, 99999, 99999, 9.0, 999, 2.0, 1}.normalized();
    EXPECT_EQ(high, (LocalRuntimeSettings{B::automatic, 16384, 4096, 1.5, 128, 1.0, 64}));
}

TEST(LocalRuntimePresets, GiveTheExactSettingsOfEachModel) {
    const struct {
        LocalModelDescriptor descriptor;
        P preset;
        LocalRuntimeSettings expected;
    } cases[] = {
        {D::gemma4E2B(), P::safe16e, {B::cpuOnly, 4096, 768, 0.7000000000000001, 40, 0.9, 256}},
        {D::gemma4E2B(), P::balanced, {B::cpuOnly, 4096, 1024, 0.8, 64, 0.95, 512}},
        {D::gemma4E2B(), P::fast, {B::cpuOnly, 4096, 1024, 0.6000000000000001, 32, 0.88, 256}},
        {D::gemma4E2B(), P::deeperReplies, {B::cpuOnly, 4096, 1024, 0.9, 96, 0.98, 1024}},
        {D::vibeThinker3B8K(), P::safe16e, {B::cpuOnly, 4096, 768, 0.7000000000000001, 40, 0.9, 256}},
        {D::vibeThinker3B8K(), P::balanced, {B::cpuOnly, 8192, 1792, 0.8, 64, 0.95, 512}},
        {D::vibeThinker3B8K(), P::fast, {B::cpuOnly, 4096, 640, 0.6000000000000001, 32, 0.88, 256}},
        {D::vibeThinker3B8K(), P::deeperReplies, {B::cpuOnly, 8192, 2048, 0.9, 96, 0.98, 1024}},
        {D::codeGemma7B(), P::fast, {B::cpuOnly, 4096, 640, 0.6000000000000001, 32, 0.88, 256}},
        {D::codeGemma7B(), P::balanced, {B::cpuOnly, 4096, 1024, 0.8, 64, 0.95, 512}},
        {model("m_ekv16384.bin", 8), P::balanced, {B::cpuOnly, 12288, 2560, 0.8, 64, 0.95, 512}},
        {model("m_ekv16384.bin", 8), P::fast, {B::cpuOnly, 8192, 1024, 0.6000000000000001, 32, 0.88, 256}},
        {model("m_ekv16384.bin", 8), P::deeperReplies, {B::cpuOnly, 16384, 4096, 0.9, 96, 0.98, 1024}},
        {model("m_ekv32768.bin", 12), P::deeperReplies, {B::cpuOnly, 8192, 2048, 0.9, 96, 0.98, 1024}},
        {model("m_ekv512.bin", 4), P::safe16e, {B::cpuOnly, 512, 256, 0.7000000000000001, 40, 0.9, 256}},
        {model("m_ekv100.bin", 4), P::deeperReplies, {B::cpuOnly, 512, 256, 0.9, 96, 0.98, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor.fileName + " " + std::string(rawValue(c.preset)));
        EXPECT_EQ(presetSettings(c.preset, c.descriptor, k8GB), c.expected);
        EXPECT_EQ(presetSettings(c.preset, c.descriptor, k16GB), c.expected) << "the snapshot plays no part";
    }
}

TEST(LocalRuntimePresets, EveryPresetSurvivesNormalizingAndMatchesItself) {
    for (const auto& descriptor : D::catalog()) {
        for (const auto preset : kAllPresets) {
            const auto settings = presetSettings(preset, descriptor, k8GB);
            EXPECT_EQ(settings.normalized(), settings) << descriptor.id << " " << rawValue(preset);
            EXPECT_EQ(matchingPreset(settings, descriptor, k8GB), preset) << descriptor.id;
        }
    }
    auto almostSafe = presetSettings(P::safe16e, D::qwen3_0_6B(), k8GB);
    almostSafe.temperature = 0.7;
    EXPECT_EQ(matchingPreset(almostSafe, D::qwen3_0_6B(), k8GB), P::safe16e);
    almostSafe.topK = 41;
    EXPECT_EQ(matchingPreset(almostSafe, D::qwen3_0_6B(), k8GB), std::nullopt);
    EXPECT_EQ(matchingPreset(LocalRuntimeSettings{}, D::qwen3_0_6B(), k8GB), std::nullopt);
}

TEST(LocalRuntimePresets, ClampingForGemma4E2BMovesThePrefillChunkOffMostPresets) {
    const struct {
        DeviceCapabilitySnapshot snapshot;
        P preset;
        std::int64_t chunk;
        std::optional<P> match;
    } cases[] = {
        {k16GB, P::safe16e, 128, std::nullopt},      {k16GB, P::balanced, 128, std::nullopt},
        {k16GB, P::fast, 128, std::nullopt},         {k16GB, P::deeperReplies, 1024, P::deeperReplies},
        {{8.5, 0}, P::deeperReplies, 128, std::nullopt}, {{8.5, 0}, P::safe16e, 128, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto clamped = presetSettings(c.preset, D::gemma4E2B(), c.snapshot).clamped(D::gemma4E2B(), c.snapshot);
        EXPECT_EQ(clamped.cpuPrefillChunkSize, c.chunk) << rawValue(c.preset);
        EXPECT_EQ(matchingPreset(clamped, D::gemma4E2B(), c.snapshot), c.match) << rawValue(c.preset);
    }
}

TEST(LocalRuntimePresets, DefaultIsBalancedForLargeModelsAndDepthOtherwise) {
    const std::vector<P> expected{P::deeperReplies, P::deeperReplies, P::deeperReplies, P::deeperReplies,
                                  P::deeperReplies, P::deeperReplies, P::deeperReplies, P::balanced,
                                  P::balanced,      P::deeperReplies, P::deeperReplies, P::deeperReplies,
                                  P::deeperReplies, P::balanced,      P::balanced,      P::balanced,
                                  P::balanced};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(defaultPreset(D::catalog()[i]), expected[i]) << D::catalog()[i].id;
    }
    EXPECT_EQ(defaultPreset(model("m", 4, 8.0)), P::balanced);
}

TEST(LocalRuntimeSettings, NamesAndSummaries) {
    EXPECT_EQ(LocalRuntimeSettings{}.summary(), "Balanced mode \u2022 3072 ctx \u2022 768 reply");
    EXPECT_EQ(presetSettings(P::safe16e, D::gemma4E2B(), k8GB).summary(), "Stable mode \u2022 4096 ctx \u2022 768 reply");
    EXPECT_EQ(title(B::gpuOnly), "Speed");
    EXPECT_EQ(title(P::safe16e), "Safe");
    EXPECT_EQ(title(P::deeperReplies), "Depth");
    EXPECT_EQ(presetFromRawValue("deeperReplies"), P::deeperReplies);
    EXPECT_EQ(presetFromRawValue("Balanced"), std::nullopt);
    EXPECT_EQ(backendPreferenceFromRawValue("cpuOnly"), B::cpuOnly);
    EXPECT_EQ(backendPreferenceFromRawValue("CPUONLY"), std::nullopt);
    const LocalRuntimeLimits none{{}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(none.sanitizedBackendPreference(B::gpuOnly), B::automatic);
    const LocalRuntimeLimits cpu{{B::cpuOnly, B::gpuOnly}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(cpu.sanitizedBackendPreference(B::automatic), B::cpuOnly);
}

TEST(LocalRuntimeSettings, ReadsOnlyCompleteWellTypedRecords) {
    const LocalRuntimeSettings settings{B::cpuOnly, 4096, 1024, 0.7000000000000001, 96, 0.98, 1024};
    const auto json = settings.toJSON();
    EXPECT_EQ(json.dump(),
              R"({"backendPreference":"cpuOnly","contextWindowTokens":4096,"maxOutputTokens":1024,)"
              R"("temperature":0.7000000000000001,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})");
    EXPECT_EQ(LocalRuntimeSettings::fromJSON(nlohmann::ordered_json::parse(json.dump())), settings);
    const char* broken[] = {
        R"({"backendPreference":"metal","contextWindowTokens":4096,"maxOutputTokens":1024,"temperature":0.7,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})",
        R"({"contextWindowTokens":4096,"maxOutputTokens":1024,"temperature":0.7,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})",
        R"({"backendPreference":"cpuOnly","contextWindowTokens":"4096","maxOutputTokens":1024,"temperature":0.7,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})",
        R"({"backendPreference":"cpuOnly","contextWindowTokens":4096.5,"maxOutputTokens":1024,"temperature":0.7,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})",
        R"({"backendPreference":"cpuOnly","contextWindowTokens":4096,"maxOutputTokens":1024,"temperature":null,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})",
        R"({"backendPreference":"cpuOnly","contextWindowTokens":18446744073709551615,"maxOutputTokens":1024,"temperature":0.7,"topK":96,"topP":0.98,"cpuPrefillChunkSize":1024})",
        R"([1])",
    };
    for (const char* text : broken) {
        EXPECT_EQ(LocalRuntimeSettings::fromJSON(nlohmann::ordered_json::parse(text)), std::nullopt) << text;
    }
    const auto wholeTemperature = LocalRuntimeSettings::fromJSON(nlohmann::ordered_json::parse(
        R"({"extra":1,"backendPreference":"automatic","contextWindowTokens":4096,"maxOutputTokens":1024,"temperature":1,"topK":96,"topP":1,"cpuPrefillChunkSize":1024})"));
    ASSERT_TRUE(wholeTemperature);
    EXPECT_EQ(wholeTemperature->temperature, 1.0);
}

}  // namespace
}  // namespace velmora::inference
