// A tiny model served by a local hub is downloaded through the controller, activated, and
// answers through the real inference service.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/chat/chat_facet.h"
#include "app/json_variant.h"
#include "inference/private_inference_xpc_transport.h"
#include "models_test_fixture.h"
#include "platform/atomic_file.h"
#include "support/chat_model.h"

namespace velmora::app::test {
namespace {

std::string tinyModelBytes(const std::filesystem::path& folder) {
    const auto file = folder / "served.gguf";
    lm::test::writeChatModel(file, lm::test::chatModelSpec("gemma"));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModelsEndToEnd : public ::testing::Test {
protected:
    ModelsEndToEnd()
        : runtime("XDG_RUNTIME_DIR", (h.home.folder / "run").c_str()),
          cache("XDG_CACHE_HOME", (h.home.folder / "cache").c_str()) {
        platform::createPrivateDirectories(h.home.folder / "run");
        bytes = tinyModelBytes(h.home.folder.path());
        open();
    }

    void open() {
        h.open(
            [this](const velmora::test::RecordedRequest& request) {
                if (!request.target.starts_with("/o/tiny/resolve/main/tiny.gguf")) return velmora::test::Reply(404, "{}");
                velmora::test::Reply file(200, bytes);
                file.contentType = "application/octet-stream";
                return file;
            },
            true, [](AppServiceDependencies& d) { d.inferenceTransportOptions = AppTestHome::serviceAt(VELMORA_SERVICE_PROGRAM); });
    }

    ModelsHome h;
    velmora::test::ScopedEnvironment runtime;
    velmora::test::ScopedEnvironment cache;
    std::string bytes;
};

TEST_F(ModelsEndToEnd, ADownloadedModelIsActivatedAndAnswersAChatTurn) {
    auto& models = h.models();
    const auto tiny = hubModel(h, "tiny", static_cast<double>(bytes.size()) / double(1ull << 30));
    ASSERT_EQ(h.model().localModelStatus().value("kind").toString(), "notInstalled");

    runTask(models.downloadLocalModel(tiny, true));
    ASSERT_EQ(models.transferState(tiny).kind, ModelTransferState::Kind::idle) << models.transferState(tiny).message;
    const auto installed = h.services().localModelStore->installedModelURL(tiny);
    ASSERT_TRUE(installed);
    EXPECT_EQ(std::filesystem::file_size(*installed), bytes.size());
    // Kept among the custom models, made active (nothing was ready) with its settings loaded.
    EXPECT_EQ(h.services().localModelStore->customDescriptors().size(), 1u);
    EXPECT_EQ(h.model().localModelStatus().value("kind").toString(), "ready");
    EXPECT_EQ(h.model().localModelStatus().value("modelID").toString().toStdString(), tiny.id);
    EXPECT_TRUE(h.services().localRuntimeSettingsStore->load(tiny.id));
    ASSERT_TRUE(h.model().chat()->canSendMessages()) << h.model().chat()->disabledSendMessage().toStdString();

    // After a restart that asks for the runtime self-probe, start-up sends its private turn to the
    // downloaded model. The tiny model's 64-token window takes the probe's raw prompt, not the
    // full app prompt.
    std::ostringstream out;
    {
        using velmora::test::ScopedEnvironment;
        const ScopedEnvironment probe("TOLVA_RUNTIME_PROBE", "1");
        const ScopedEnvironment messages("TOLVA_RUNTIME_PROBE_MESSAGES", R"(["Hi there"])");
        const ScopedEnvironment raw("TOLVA_RUNTIME_PROBE_FORCE_RAW", "on");
        const ScopedEnvironment system("TOLVA_RUNTIME_PROBE_SYSTEM_PROMPT", "You are Tolva.");
        h.workspace.reset();
        auto* const previous = std::cout.rdbuf(out.rdbuf());
        open();
        std::cout.rdbuf(previous);
    }
    const auto report = out.str();
    EXPECT_NE(report.find("[TolvaProbe] Installed models: test-tiny\n"), std::string::npos) << report;
    EXPECT_NE(report.find("[TolvaProbe] Success provider=Tiny tiny local"), std::string::npos) << report;
    EXPECT_EQ(report.find("Failure"), std::string::npos) << report;

    // The quick check runs through the same service and is recorded either way; random
    // weights seldom say "ready", which counts as a failure with the check's sentence.
    const auto before = h.services().localModelBenchmarkStore->loadAll()[tiny.id];
    runTask(h.models().benchmarkActiveLocalModel());
    EXPECT_FALSE(h.model().isBenchmarkingLocalModel());
    const auto record = h.services().localModelBenchmarkStore->loadAll().at(tiny.id);
    if (record.lastCheckPassedAt) {
        EXPECT_EQ(record.benchmarkCount, before.benchmarkCount + 1);
    } else {
        EXPECT_EQ(record.failureCount, before.failureCount + 1);
        EXPECT_EQ(toQString(record.lastError), h.model().errorMessage());
    }
}

}  // namespace
}  // namespace velmora::app::test
