#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "inference/channel/private_inference_channel.h"
#include "inference/channel/text_trimming.h"
#include "inference_service/gemma_runtime_configuration.h"
#include "inference_service/private_inference_cache_cleanup.h"
#include "inference_service/service_errors.h"
#include "lm/error.h"
#include "test_support/temp_folder.h"

namespace velmora::inference_service {
namespace {
using inference::PrivateInferenceIPCRequest;
namespace fs = std::filesystem;

PrivateInferenceIPCRequest validRequest() {
    PrivateInferenceIPCRequest r;
    r.requestID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    r.modelDisplayName = "Model";
    r.content = "Hello";
    r.systemPrompt = "Be kind.";
    r.backendPreference = "automatic";
    r.contextWindowTokens = 3072;
    r.maxOutputTokens = 768;
    r.cpuPrefillChunkSize = 256;
    r.topK = 64;
    r.topP = 0.95;
    r.temperature = 0.7;
    return r;
}

TEST(RequestValidation, AcceptsOrRefusesEachFieldAtItsBounds) {
    using Change = std::function<void(PrivateInferenceIPCRequest&)>;
    struct Case {
        const char* name;
        Change change;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"valid", [](auto&) {}, true},
        {"lower-case id", [](auto& r) { r.requestID = "6f9619ff-8b86-d011-b42d-00c04fc964ff"; }, true},
        {"id without hyphens", [](auto& r) { r.requestID = "6F9619FF8B86D011B42D00C04FC964FF"; }, false},
        {"id with spaces", [](auto& r) { r.requestID = " 6F9619FF-8B86-D011-B42D-00C04FC964FF "; }, false},
        {"id of a path", [](auto& r) { r.requestID = "../../6F9619FF-8B86-D011-B42D-00C04FC9"; }, false},
        {"blank content", [](auto& r) { r.content = " \n\t\u3000"; }, false},
        {"padded content", [](auto& r) { r.content = "  hi  "; }, true},
        {"blank system prompt", [](auto& r) { r.systemPrompt = "\r\n "; }, false},
        {"context 255", [](auto& r) { r.contextWindowTokens = 255; }, false},
        {"context 256", [](auto& r) { r.contextWindowTokens = 256; }, true},
        {"context 65536", [](auto& r) { r.contextWindowTokens = 65536; }, true},
        {"context 65537", [](auto& r) { r.contextWindowTokens = 65537; }, false},
        {"context negative", [](auto& r) { r.contextWindowTokens = -1; }, false},
        {"output 0", [](auto& r) { r.maxOutputTokens = 0; }, false},
        {"output 1", [](auto& r) { r.maxOutputTokens = 1; }, true},
        {"output 8192", [](auto& r) { r.maxOutputTokens = 8192; }, true},
        {"output 8193", [](auto& r) { r.maxOutputTokens = 8193; }, false},
        {"topK 0", [](auto& r) { r.topK = 0; }, false},
        {"topK 256", [](auto& r) { r.topK = 256; }, true},
        {"topK 257", [](auto& r) { r.topK = 257; }, false},
        {"topP 0", [](auto& r) { r.topP = 0; }, true},
        {"topP 1", [](auto& r) { r.topP = 1; }, true},
        {"topP above 1", [](auto& r) { r.topP = std::nextafter(1.0, 2.0); }, false},
        {"topP NaN", [nan](auto& r) { r.topP = nan; }, false},
        {"temperature 2", [](auto& r) { r.temperature = 2; }, true},
        {"temperature above 2", [](auto& r) { r.temperature = std::nextafter(2.0, 3.0); }, false},
        {"temperature -0", [](auto& r) { r.temperature = -0.0; }, true},
        {"temperature NaN", [nan](auto& r) { r.temperature = nan; }, false},
        {"prefill chunk 0", [](auto& r) { r.cpuPrefillChunkSize = 0; }, true},
        {"prefill chunk negative", [](auto& r) { r.cpuPrefillChunkSize = -64; }, true},
        {"any backend text", [](auto& r) { r.backendPreference = "quantum"; }, true},
    };
    for (const auto& c : cases) {
        auto request = validRequest();
        c.change(request);
        const auto before = request;
        if (c.accepted) {
            EXPECT_NO_THROW(validate(request)) << c.name;
        } else {
            try {
                validate(request);
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const inference::PrivateInferenceError& e) {
                EXPECT_EQ(e.domain(), "app.velmora.VelmoraLocal.private-inference") << c.name;
                EXPECT_EQ(e.code(), 4101) << c.name;
                // What reaches the application is the runtime boundary error.
                const auto mapped = boundaryError(std::current_exception());
                EXPECT_EQ(mapped.domain(), "app.velmora.VelmoraLocal.private-inference.runtime");
                EXPECT_EQ(mapped.code(), 4290);
                EXPECT_STREQ(mapped.what(), "The private on-device runtime could not complete this request.");
            }
        }
        if (!std::isnan(request.topP) && !std::isnan(request.temperature)) {
            EXPECT_EQ(request, before) << c.name;
        }
    }
}

TEST(BoundaryError, MapsRuntimeFailuresByFamilyAndSetUpStep) {
    using lm::ErrorFamily;
    using Step = RuntimeSetupError::Step;
    const auto lmError = [](ErrorFamily family, lm::ErrorKind kind = lm::ErrorKind::internal) {
        return std::make_exception_ptr(lm::LmError(family, kind, "runtime text"));
    };
    const auto atStep = [&](Step step, ErrorFamily family) {
        return std::make_exception_ptr(RuntimeSetupError(step, lmError(family), "setup"));
    };
    const std::pair<std::exception_ptr, std::int64_t> cases[] = {
        {atStep(Step::engineSettings, ErrorFamily::engine), 4211},
        {atStep(Step::engine, ErrorFamily::engine), 4212},
        {atStep(Step::conversation, ErrorFamily::engine), 4213},
        {atStep(Step::other, ErrorFamily::engine), 4210},
        {atStep(Step::engine, ErrorFamily::configuration), 4230},
        {std::make_exception_ptr(RuntimeSetupError(
             Step::conversation, lmError(ErrorFamily::conversation, lm::ErrorKind::contextWindowExceeded), "history")),
         4260},
        {lmError(ErrorFamily::engine), 4210},
        {lmError(ErrorFamily::conversation), 4220},
        {lmError(ErrorFamily::configuration), 4230},
        {lmError(ErrorFamily::tool), 4240},
        {lmError(ErrorFamily::message), 4250},
        {lmError(ErrorFamily::conversation, lm::ErrorKind::cancelled), 4290},
        {lmError(ErrorFamily::conversation, lm::ErrorKind::contextWindowExceeded), 4260},
        {lmError(ErrorFamily::conversation, lm::ErrorKind::outOfRange), 4220},
        {std::make_exception_ptr(GenerationCancelled()), 4290},
        {std::make_exception_ptr(serviceError("x")), 4290},
        {std::make_exception_ptr(bridgeError("A local generation is already running.")), 4290},
        {std::make_exception_ptr(fs::filesystem_error("alias", std::make_error_code(std::errc::io_error))), 4290},
        {std::make_exception_ptr(42), 4290},
        {nullptr, 4290},
    };
    for (const auto& [failure, code] : cases) {
        const auto mapped = boundaryError(failure);
        EXPECT_EQ(mapped.code(), code);
        EXPECT_EQ(mapped.domain(), inference::runtimeErrorDomain());
        EXPECT_STREQ(mapped.what(), kRuntimeFailure);
    }
    EXPECT_EQ(bridgeError("t").domain(), "app.velmora.VelmoraLocal.litertlm-mac");
    EXPECT_EQ(bridgeError("t").code(), 2101);
}

TEST(RuntimeConfiguration, TakesTheRequestsValuesAndMapsTheBackend) {
    struct Case {
        const char* text;
        GemmaRuntimeBackendPreference preference;
        RuntimeBackendChoice backend;
        const char* label;
    };
    const Case cases[] = {
        {"cpuOnly", GemmaRuntimeBackendPreference::cpuOnly, RuntimeBackendChoice::cpu, "CPU"},
        {"gpuOnly", GemmaRuntimeBackendPreference::gpuOnly, RuntimeBackendChoice::gpu, "GPU"},
        // No GPU backend here: automatic is the runtime's choice, the CPU.
        {"automatic", GemmaRuntimeBackendPreference::automatic, RuntimeBackendChoice::cpu, "CPU"},
        {"", GemmaRuntimeBackendPreference::automatic, RuntimeBackendChoice::cpu, "CPU"},
        {"CPUONLY", GemmaRuntimeBackendPreference::automatic, RuntimeBackendChoice::cpu, "CPU"},
        {"cpuonly", GemmaRuntimeBackendPreference::automatic, RuntimeBackendChoice::cpu, "CPU"},
    };
    for (const auto& c : cases) {
        auto request = validRequest();
        request.backendPreference = c.text;
        const auto configuration = configurationFor(request);
        EXPECT_EQ(configuration.backendPreference, c.preference) << c.text;
        EXPECT_EQ(runtimeBackendFor(configuration.backendPreference), c.backend) << c.text;
        EXPECT_EQ(backendLabelFor(configuration.backendPreference), c.label) << c.text;
    }
    auto request = validRequest();
    request.topP = 0.7000000000000001;
    request.temperature = 1.0;
    request.usesVision = true;
    const auto configuration = configurationFor(request);
    EXPECT_EQ(configuration.topP, 0.699999988079071f);
    EXPECT_EQ(configuration.temperature, 1.0f);
    EXPECT_EQ(configuration.contextWindowTokens, 3072);
    EXPECT_EQ(configuration.maxOutputTokens, 768);
    EXPECT_EQ(configuration.cpuPrefillChunkSize, 256);
    EXPECT_EQ(configuration.topK, 64);
    EXPECT_TRUE(configuration.useVisionBackend);
    EXPECT_FALSE(configuration.useAudioBackend);
}

TEST(PackedWeightsCleanup, RemovesOnlyTheAliasesOwnRegularCacheFiles) {
    test::TempFolder dir;
    const std::string id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const std::string other = "11111111-2222-3333-4444-555555555555";
    const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
    touch(id + ".litertlm_a.xnnpack_cache");
    touch(id + ".litertlm_b.c.xnnpack_cache");
    touch(id + ".litertlm.xnnpack_cache");
    touch(id + ".litertlm_x.XNNPACK_CACHE");
    touch(other + ".litertlm_a.xnnpack_cache");
    fs::create_directory(dir / (id + ".litertlm_d.xnnpack_cache"));
    fs::create_symlink(dir / (other + ".litertlm_a.xnnpack_cache"), dir / (id + ".litertlm_link.xnnpack_cache"));
    fs::create_symlink("/dev/fd/0", dir / (id + ".litertlm"));

    removePackedWeights(dir / (id + ".litertlm"));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{id + ".litertlm", id + ".litertlm.xnnpack_cache", id + ".litertlm_x.XNNPACK_CACHE",
                                           other + ".litertlm_a.xnnpack_cache", id + ".litertlm_d.xnnpack_cache",
                                           id + ".litertlm_link.xnnpack_cache"}));

    // Names that are not request aliases touch nothing.
    touch("model.litertlm_a.xnnpack_cache");
    touch(id + ".gguf_a.xnnpack_cache");
    removePackedWeights(dir / "model.litertlm");
    removePackedWeights(dir / (id + ".gguf"));
    EXPECT_TRUE(fs::exists(dir / "model.litertlm_a.xnnpack_cache"));
    EXPECT_TRUE(fs::exists(dir / (id + ".gguf_a.xnnpack_cache")));
    EXPECT_THROW(removePackedWeights(dir / "missing-folder" / (id + ".litertlm")), fs::filesystem_error);
}

TEST(TextTrimming, TrimsUnicodeWhiteSpaceAndLineBreaksOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  hi  ", "hi"},
        {"\u00A0\u2028hi there\u3000\n", "hi there"},
        {" \t\r\n", ""},
        {"", ""},
        {"\u200Bhi", "\u200Bhi"},   // zero-width space is not white space
        {"h\xFF ", "h\xFF"},        // stray bytes stay
        {"\xE3\x80", "\xE3\x80"},  // a cut character stays
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(inference::trimmedWhitespaceAndNewlines(text), expected) << text;
}

}  // namespace
}  // namespace velmora::inference_service
