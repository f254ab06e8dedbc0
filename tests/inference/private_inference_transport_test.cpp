#include "inference/private_inference_xpc_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "inference/channel/private_inference_channel.h"
#include "inference/local_gemma_driver_error.h"
#include "platform/user_defaults.h"
#include "test_support/temp_folder.h"
#include <nlohmann/json.hpp>

namespace velmora::inference {
namespace {
namespace fs = std::filesystem;
using Role = PrivateInferenceHistoryEntry::Role;

class Models final : public PrivateInferenceModelSource {
public:
    LocalModelDescriptor active;
    std::vector<LocalModelDescriptor> installed;
    std::optional<fs::path> file;
    LocalModelDescriptor activeDescriptor() const override { return active; }
    std::vector<LocalModelDescriptor> installedDescriptors() const override { return installed; }
    std::optional<fs::path> installedModelURL(const LocalModelDescriptor&) const override { return file; }
    std::optional<fs::path> projector;
    std::optional<fs::path> installedProjectorURL(const LocalModelDescriptor&) const override { return projector; }
};

struct Failure {
    LocalGemmaDriverError::Kind kind;
    std::string message;
};

template <class Call>
std::optional<Failure> driverFailure(Call call) {
    try {
        call();
    } catch (const LocalGemmaDriverError& e) {
        return Failure{e.kind(), e.what()};
    }
    return std::nullopt;
}

class TransportPreflight : public ::testing::Test {
protected:
    TransportPreflight() {
        std::ofstream(dir / "model.gguf") << "model";
        models->active = LocalModelDescriptor::gemma4E2B();
        models->file = dir / "model.gguf";
    }
    PrivateInferenceXPCTransport transport(fs::path executable = {}) {
        PrivateInferenceTransportOptions options;
        options.serviceExecutable = executable.empty() ? dir / "no-service-here" : executable;
        options.mainThread = [](std::function<void()> work) { work(); };
        options.deviceSnapshot = [] { return DeviceCapabilitySnapshot{8.0, 50.0}; };
        return PrivateInferenceXPCTransport(
            models, std::make_shared<LocalRuntimeSettingsStore>(std::make_shared<platform::UserDefaults>(dir / "d.json")), options);
    }
    std::optional<Failure> send(PrivateInferenceXPCTransport& t, std::stop_token stop = {}) {
        return driverFailure([&] { t.send("hi", std::nullopt, "system", std::nullopt, {}, stop); });
    }

    test::TempFolder dir;
    test::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
    test::ScopedEnvironment cache{"XDG_CACHE_HOME", (dir / "cache").c_str()};
    std::shared_ptr<Models> models = std::make_shared<Models>();
};

TEST_F(TransportPreflight, RefusesBeforeSendingWhenTheModelCannotRun) {
    auto t = transport();
    models->active.runtimeSupport = LocalModelRuntimeSupport::externalDesktopRuntime("Needs a desktop runtime.", "Pick another.");
    auto failure = send(t);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(failure->message, "Needs a desktop runtime. Pick another.");

    models->active.runtimeSupport = LocalModelRuntimeSupport::experimentalOnMac("r", "n");
    models->file.reset();
    failure = send(t);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, LocalGemmaDriverError::Kind::modelNotInstalled);
    EXPECT_EQ(failure->message, "Download " + models->active.displayName + " from Models before enabling private local replies.");

    // A vision request takes the first installed, runnable, image-capable model.
    failure = driverFailure([&] { t.analyzeImage(dir / "photo.jpg", "what", "system"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Download a local vision model in Models before asking Tolva to look at a photo.");

    // An image-capable model counts only once its projector lies beside it; then the image
    // itself is checked (a folder is no image file).
    auto vision = LocalModelDescriptor::gemma4E2B();
    vision.runtimeSupport = LocalModelRuntimeSupport::supportedOnIOS();
    models->installed = {vision};
    models->file = dir / "model.gguf";
    failure = driverFailure([&] { t.analyzeImage(dir.path(), "what", "system"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Download a local vision model in Models before asking Tolva to look at a photo.");
    models->projector = dir / "mmproj-model-f16.gguf";
    failure = driverFailure([&] { t.analyzeImage(dir.path(), "what", "system"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Tolva can only inspect a bounded local image file.");
    EXPECT_EQ(t.servicePid(), 0);   // nothing was started
}

TEST_F(TransportPreflight, AnUnreachableServiceIsUnavailableAndACancelledCallerNeverStartsIt) {
    auto t = transport();
    EXPECT_FALSE(t.runtimeAvailable());
    const auto failure = send(t);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, LocalGemmaDriverError::Kind::runtimeUnavailable);
    EXPECT_EQ(failure->message,
              "Tolva's on-device brain is temporarily unavailable. Your private turn stayed on this computer and was not sent to Velmora.");

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(t.send("hi", std::nullopt, "system", std::nullopt, {}, stop.get_token()), PrivateInferenceCancelled);

    std::ofstream(dir / "plain") << "#!/bin/sh\n";
    EXPECT_FALSE(transport(dir / "plain").runtimeAvailable());
    ::chmod((dir / "plain").c_str(), 0700);
    EXPECT_TRUE(transport(dir / "plain").runtimeAvailable());
    EXPECT_FALSE(transport(dir.path()).runtimeAvailable());
    t.abandonConnection();   // nothing in flight: no effect
}

TEST_F(TransportPreflight, APreloadNeedsARunnableInstalledModelAndAStartableService) {
    auto t = transport();
    models->active.runtimeSupport = LocalModelRuntimeSupport::externalDesktopRuntime("Needs a desktop runtime.", "Pick another.");
    EXPECT_FALSE(t.preload("system"));
    models->active.runtimeSupport = LocalModelRuntimeSupport::experimentalOnMac("r", "n");
    const auto file = models->file;
    models->file.reset();
    EXPECT_FALSE(t.preload("system"));
    models->file = file;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(t.preload("system", stop.get_token()));
    EXPECT_EQ(t.servicePid(), 0);   // nothing was started
    // A service that cannot start fails as a turn would.
    const auto failure = driverFailure([&] { t.preload("system"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, LocalGemmaDriverError::Kind::runtimeUnavailable);
}

TEST(PrivateInferenceTransport, HistoryKeepsTheLastEightMessagesWithoutSystemOnes) {
    const auto entries = [](std::initializer_list<Role> roles) {
        std::vector<PrivateInferenceHistoryEntry> history;
        int n = 0;
        for (Role role : roles) history.push_back({role, "m" + std::to_string(n++)});
        return history;
    };
    const auto count = [](const std::optional<std::string>& json) {
        return json ? nlohmann::json::parse(*json).size() : 0u;
    };
    EXPECT_EQ(count(PrivateInferenceXPCTransport::historyJSON(entries(
                  {Role::user, Role::system, Role::assistant, Role::user, Role::system, Role::assistant, Role::user, Role::assistant}))),
              6u);
    const auto tenWithOneSystem = PrivateInferenceXPCTransport::historyJSON(entries(
        {Role::user, Role::assistant, Role::user, Role::system, Role::assistant, Role::user, Role::assistant, Role::user,
         Role::assistant, Role::user}));
    EXPECT_EQ(count(tenWithOneSystem), 7u);
    EXPECT_EQ(nlohmann::json::parse(*tenWithOneSystem)[0], (nlohmann::json{{"role", "user"}, {"content", "m2"}}));
    EXPECT_FALSE(PrivateInferenceXPCTransport::historyJSON(entries({Role::system, Role::system})));
    EXPECT_FALSE(PrivateInferenceXPCTransport::historyJSON({}));

    // 131072 bytes is the most that is sent.
    const std::size_t overhead = PrivateInferenceXPCTransport::historyJSON({{Role::user, ""}})->size();
    EXPECT_TRUE(PrivateInferenceXPCTransport::historyJSON({{Role::user, std::string(131072 - overhead, 'a')}}));
    EXPECT_FALSE(PrivateInferenceXPCTransport::historyJSON({{Role::user, std::string(131073 - overhead, 'a')}}));
}

TEST(PrivateInferenceTransport, RequestAndReplyBoundsOnTheApplicationSide) {
    PrivateInferenceIPCRequest request{PrivateInferenceXPCTransport::newRequestID(), {}, "M", "", "s", {}, {}, "automatic",
                                       3072, 768, 256, 64, 0.95, 0.7, false};
    const std::size_t base = encodeRequest(request).size();
    request.content = std::string(524288 - base, 'c');
    EXPECT_EQ(PrivateInferenceXPCTransport::encodedRequest(request).size(), 524288u);
    request.content.push_back('c');
    const auto tooLarge = driverFailure([&] { PrivateInferenceXPCTransport::encodedRequest(request); });
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->message, "This private context is too large for the bounded on-device inference channel.");

    const auto kindOf = [](const std::optional<std::string>& data, const std::optional<PrivateInferenceError>& error) {
        return driverFailure([&] { PrivateInferenceXPCTransport::decodedReply(data, error); });
    };
    EXPECT_EQ(kindOf(std::nullopt, PrivateInferenceError("d", 4290, "service text"))->kind,
              LocalGemmaDriverError::Kind::runtimeUnavailable);
    // Only the runtime domain's context-window code has its own sentence.
    const auto overflow = kindOf(std::nullopt, PrivateInferenceError(runtimeErrorDomain(), 4260, "service text"));
    EXPECT_EQ(overflow->kind, LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(overflow->message, driver_messages::kContextWindowExceeded);
    EXPECT_EQ(kindOf(std::nullopt, PrivateInferenceError(serviceErrorDomain(), 4260, "service text"))->kind,
              LocalGemmaDriverError::Kind::runtimeUnavailable);
    EXPECT_EQ(kindOf(std::nullopt, std::nullopt)->message, "Tolva's on-device brain returned an empty response.");
    EXPECT_EQ(kindOf(std::string(524289, ' '), std::nullopt)->kind, LocalGemmaDriverError::Kind::responseMissing);
    EXPECT_THROW(PrivateInferenceXPCTransport::decodedReply(std::string("{}"), std::nullopt), PrivateInferenceDecodingError);

    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        const std::string id = PrivateInferenceXPCTransport::newRequestID();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(id[14], '4');
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 50u);
}

}  // namespace
}  // namespace velmora::inference
