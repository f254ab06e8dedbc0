// The application's transport against real service processes (the service program with a
// scripted bridge in place of the runtime).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>

#include <fstream>
#include <map>
#include <thread>

#include "inference/channel/channel_messages.h"
#include "inference/channel/frame_socket.h"
#include "inference/channel/private_inference_channel.h"
#include "platform/linux_wording.h"
#include "inference/channel/serial_queue.h"
#include "inference/channel/service_endpoint.h"
#include "inference/local_gemma_driver_error.h"
#include "inference/private_inference_service_launcher.h"
#include "inference/private_inference_xpc_transport.h"
#include "platform/atomic_file.h"
#include "platform/user_defaults.h"
#include "support/service_fixture.h"

namespace velmora::inference {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using inference_service::test::Client;
using inference_service::test::sampleRequest;

class TestModels final : public PrivateInferenceModelSource {
public:
    TestModels(LocalModelDescriptor descriptor, fs::path file)
        : descriptor_(std::move(descriptor)), file_(std::move(file)), projector_(file_.parent_path() / "mmproj-test.gguf") {
        std::ofstream(projector_, std::ios::binary) << "PROJECTOR";
    }
    LocalModelDescriptor activeDescriptor() const override { return descriptor_; }
    std::vector<LocalModelDescriptor> installedDescriptors() const override { return {descriptor_}; }
    std::optional<fs::path> installedModelURL(const LocalModelDescriptor&) const override { return file_; }
    std::optional<fs::path> installedProjectorURL(const LocalModelDescriptor&) const override { return projector_; }

private:
    LocalModelDescriptor descriptor_;
    fs::path file_;
    fs::path projector_;
};

LocalModelDescriptor testDescriptor() {
    LocalModelDescriptor descriptor = LocalModelDescriptor::qwen3_0_6B();
    descriptor.id = "test-model";
    descriptor.displayName = "Test Model";
    descriptor.supportsImage = true;
    descriptor.runtimeSupport = LocalModelRuntimeSupport::supportedOnIOS();
    return descriptor;
}

std::string procStatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
    }
    return {};
}

template <class Call>
LocalGemmaDriverError::Kind driverFailure(Call call, std::string* message = nullptr) {
    try {
        call();
    } catch (const LocalGemmaDriverError& e) {
        if (message) *message = e.what();
        return e.kind();
    }
    ADD_FAILURE() << "no LocalGemmaDriverError";
    return LocalGemmaDriverError::Kind::responseMissing;
}

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd()
        : runtimeFolder(dir / "run"),
          runtime("XDG_RUNTIME_DIR", runtimeFolder.c_str()),
          cache("XDG_CACHE_HOME", (dir / "cache").c_str()) {
        platform::createPrivateDirectories(runtimeFolder);
        fs::create_directories(dir / "models");
        std::ofstream(modelFile) << "GGUF-end-to-end";
    }

    std::unique_ptr<PrivateInferenceXPCTransport> makeTransport(std::chrono::milliseconds deadline = std::chrono::seconds(90)) {
        PrivateInferenceTransportOptions options;
        options.serviceExecutable = VELMORA_SCRIPTED_SERVICE;
        options.deadline = deadline;
        options.mainThread = [this](std::function<void()> work) { mainThread.async(std::move(work)); };
        options.deviceSnapshot = [] { return DeviceCapabilitySnapshot{16.0, 100.0}; };
        return std::make_unique<PrivateInferenceXPCTransport>(
            std::make_shared<TestModels>(testDescriptor(), modelFile),
            std::make_shared<LocalRuntimeSettingsStore>(std::make_shared<platform::UserDefaults>(dir / "defaults.json")),
            options);
    }

    fs::path workFolder() const {
        return dir / "cache" / "app.velmora.VelmoraLocal.PrivateInferenceService" / "PrivateInference";
    }

    // Records partial texts on the stand-in main thread.
    struct Updates {
        std::mutex mutex;
        std::vector<std::string> texts;
        std::condition_variable arrived;
        std::function<void(const std::string&)> handler() {
            return [this](const std::string& text) {
                std::lock_guard lock(mutex);
                texts.push_back(text);
                arrived.notify_all();
            };
        }
        bool waitForFirst() {
            std::unique_lock lock(mutex);
            return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !texts.empty(); });
        }
        std::size_t count() {
            std::lock_guard lock(mutex);
            return texts.size();
        }
    };

    test::TempFolder dir;
    fs::path runtimeFolder;
    test::ScopedEnvironment runtime;
    test::ScopedEnvironment cache;
    fs::path modelFile = dir / "models" / "test.gguf";
    SerialQueue mainThread;
};

TEST_F(EndToEnd, StreamsGrowingTextFromASandboxedServiceAndKeepsTheConnection) {
    auto transport = makeTransport();
    EXPECT_TRUE(transport->runtimeAvailable());
    Updates updates;
    const auto reply = transport->stream("slow 6", "conversation-1", "You are Tolva.", std::nullopt, {}, updates.handler());
    EXPECT_EQ(reply.text, "w1 w2 w3 w4 w5 w6 ");
    EXPECT_EQ(reply.backendLabel, "CPU");
    EXPECT_FALSE(reply.warning);
    {
        // Each update is the whole text so far; one that lands after the reply is dropped.
        std::lock_guard lock(updates.mutex);
        ASSERT_FALSE(updates.texts.empty());
        for (std::size_t i = 0; i < updates.texts.size(); ++i) {
            EXPECT_EQ(reply.text.rfind(updates.texts[i], 0), 0u) << updates.texts[i];
            if (i > 0) {
                EXPECT_GT(updates.texts[i].size(), updates.texts[i - 1].size());
            }
        }
    }
    const pid_t service = transport->servicePid();
    ASSERT_GT(service, 0);
    EXPECT_EQ(procStatusField(service, "Seccomp"), "2");
    EXPECT_EQ(procStatusField(service, "NoNewPrivs"), "1");
    EXPECT_TRUE(fs::is_socket(runtimeFolder / "app.velmora.VelmoraLocal.PrivateInferenceService"));
    // A successful request keeps the connection and the service.
    EXPECT_EQ(transport->send("again", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "again");
    EXPECT_EQ(transport->servicePid(), service);
}

TEST_F(EndToEnd, SendsTheModelHandleSettingsAndBoundedHistory) {
    auto transport = makeTransport();
    using Role = PrivateInferenceHistoryEntry::Role;
    std::vector<PrivateInferenceHistoryEntry> history = {
        {Role::user, "too old"}, {Role::assistant, "too old"}, {Role::user, "u1"}, {Role::system, "s"},
        {Role::assistant, "a1"}, {Role::user, "u2"},          {Role::system, "s"}, {Role::assistant, "a2"},
        {Role::user, "u3"},     {Role::assistant, "a3"}};
    const auto reply = transport->send("describe", "c-1", "You are Tolva.", "  turn context ", history);
    const auto described = Json::parse(reply.text);
    EXPECT_EQ(described["modelBytes"], "GGUF-end-to-end");
    EXPECT_EQ(described["systemPrompt"], "You are Tolva.");
    EXPECT_EQ(described["extraContext"], "  turn context ");
    EXPECT_EQ(Json::parse(described["historyJSON"].get<std::string>()),
              Json::parse(R"([{"role":"user","content":"u1"},{"role":"assistant","content":"a1"},{"role":"user","content":"u2"},
                              {"role":"assistant","content":"a2"},{"role":"user","content":"u3"},{"role":"assistant","content":"a3"}])"));
    const auto expected = LocalRuntimeSettings{}.clamped(testDescriptor(), DeviceCapabilitySnapshot{16.0, 100.0});
    EXPECT_EQ(described["contextWindowTokens"], expected.contextWindowTokens);
    EXPECT_EQ(described["maxOutputTokens"], expected.maxOutputTokens);
    EXPECT_EQ(described["topK"], expected.topK);
    EXPECT_FLOAT_EQ(described["temperature"].get<float>(), static_cast<float>(expected.temperature));
    EXPECT_EQ(described["backendLabel"], "CPU");
}

TEST_F(EndToEnd, ASecondRequestWhileOneRunsIsRefusedAndAbandoningStopsTheFirst) {
    auto transport = makeTransport();
    Updates updates;
    std::exception_ptr firstFailure;
    std::thread first([&] {
        try {
            transport->stream("hang", std::nullopt, "You are Tolva.", std::nullopt, {}, updates.handler());
        } catch (...) {
            firstFailure = std::current_exception();
        }
    });
    ASSERT_TRUE(updates.waitForFirst());
    std::string message;
    EXPECT_EQ(driverFailure([&] { transport->send("second", std::nullopt, "You are Tolva.", std::nullopt, {}); }, &message),
              LocalGemmaDriverError::Kind::runtimeUnavailable);
    EXPECT_EQ(message, "The local model is already working. Let it finish, then try again.");
    transport->abandonConnection();
    first.join();
    ASSERT_TRUE(firstFailure);
    EXPECT_THROW(std::rethrow_exception(firstFailure), PrivateInferenceCancelled);
    EXPECT_EQ(transport->send("next", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "next");
}

TEST_F(EndToEnd, CancellingTheCallerStopsTheStreamAndTheNextRequestStartsFresh) {
    auto transport = makeTransport();
    Updates updates;
    std::stop_source stop;
    std::exception_ptr failure;
    std::thread caller([&] {
        try {
            transport->stream("slow 500", std::nullopt, "You are Tolva.", std::nullopt, {}, updates.handler(), stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    ASSERT_TRUE(updates.waitForFirst());
    stop.request_stop();
    caller.join();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), PrivateInferenceCancelled);
    const std::size_t delivered = updates.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(updates.count(), delivered);   // nothing after the end
    EXPECT_EQ(transport->send("chunks a|b", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "ab");
    // The cancelled request's alias and handle were released by the service.
    for (int i = 0; i < 200 && fs::directory_iterator(workFolder()) != fs::directory_iterator(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fs::directory_iterator(workFolder()), fs::directory_iterator());
}

// The deadlines below leave room for a service to start on a loaded machine under the sanitizers.
TEST_F(EndToEnd, ARequestWithoutAnAnswerEndsAtTheDeadline) {
    auto transport = makeTransport(std::chrono::seconds(2));
    std::string message;
    EXPECT_EQ(driverFailure([&] { transport->send("hang", std::nullopt, "You are Tolva.", std::nullopt, {}); }, &message),
              LocalGemmaDriverError::Kind::requestTimedOut);
    EXPECT_EQ(message, std::string(driver_messages::kRequestTimedOut));
    EXPECT_EQ(transport->send("after", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "after");
}

TEST_F(EndToEnd, AServiceKilledMidRequestIsReplacedForTheNextOne) {
    auto transport = makeTransport();
    Updates updates;
    std::exception_ptr failure;
    std::thread caller([&] {
        try {
            transport->stream("hang", std::nullopt, "You are Tolva.", std::nullopt, {}, updates.handler());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    ASSERT_TRUE(updates.waitForFirst());
    const pid_t first = transport->servicePid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    caller.join();
    ASSERT_TRUE(failure);
    std::string message;
    EXPECT_EQ(driverFailure([&] { std::rethrow_exception(failure); }, &message), LocalGemmaDriverError::Kind::runtimeUnavailable);
    EXPECT_EQ(message, platform::linuxWording(driver_messages::kUnavailable));
    EXPECT_EQ(transport->send("revived", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "revived");
    EXPECT_NE(transport->servicePid(), first);
}

// A service that hangs (stopped, as a hang looks from outside) misses the request's deadline; it is
// ended then, and the next request starts a new service instead of waiting out the deadline again.
TEST_F(EndToEnd, AHungServiceThatMissedItsDeadlineIsReplacedByTheNextRequest) {
    auto transport = makeTransport(std::chrono::seconds(2));
    const auto send = [&](const std::string& content) {
        return transport->send(content, std::nullopt, "You are Tolva.", std::nullopt, {});
    };
    ASSERT_EQ(send("first").text, "first");
    const pid_t hung = transport->servicePid();
    ASSERT_GT(hung, 0);
    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    EXPECT_EQ(driverFailure([&] { send("lost"); }), LocalGemmaDriverError::Kind::requestTimedOut);
    std::string answered;
    try {
        answered = send("next").text;
    } catch (const std::exception& error) {
        answered = error.what();
    }
    // A service still stopped is not left behind by the test.
    if (::kill(hung, 0) == 0) ::kill(hung, SIGKILL);
    EXPECT_EQ(answered, "next");
    EXPECT_NE(transport->servicePid(), hung);
}

TEST_F(EndToEnd, RepliesThatCannotBeUsedFailAndTheNextRequestRecovers) {
    auto transport = makeTransport();
    const auto send = [&](const std::string& content) {
        return transport->send(content, std::nullopt, "You are Tolva.", std::nullopt, {});
    };
    const std::pair<const char*, LocalGemmaDriverError::Kind> failures[] = {
        {"blank", LocalGemmaDriverError::Kind::responseMissing},
        {"huge 600000", LocalGemmaDriverError::Kind::runtimeUnavailable},
        {"fail-engine", LocalGemmaDriverError::Kind::runtimeUnavailable},
        {"nothing", LocalGemmaDriverError::Kind::runtimeUnavailable},
    };
    for (const auto& [content, kind] : failures) {
        EXPECT_EQ(driverFailure([&, content = content] { send(content); }), kind) << content;
        EXPECT_EQ(send("ok").text, "ok") << "after " << content;
    }
    EXPECT_EQ(send("spaces").text, " hi ");
    // Too large to send at all: refused before the channel.
    std::string message;
    EXPECT_EQ(driverFailure([&] { send(std::string(kChannelPayloadLimitBytes, 'x')); }, &message),
              LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(message, std::string(driver_messages::kContextTooLarge));
}

TEST_F(EndToEnd, VisionRequestsCarryTheImageAndProjectorHandles) {
    auto transport = makeTransport();
    std::ofstream(dir / "photo.png") << "PNG-bytes";
    const auto reply = transport->analyzeImage(dir / "photo.png", "describe", "You are Tolva.");
    const auto described = Json::parse(reply.text);
    EXPECT_EQ(described["images"], Json::array({"PNG-bytes"}));
    EXPECT_EQ(described["projectorBytes"], "PROJECTOR");
    EXPECT_EQ(reply.modelDisplayName, "Test Model");
    std::string message;
    EXPECT_EQ(driverFailure([&] { transport->analyzeImage(dir.path(), "describe", "You are Tolva."); }, &message),
              LocalGemmaDriverError::Kind::unsupportedModel);
    EXPECT_EQ(message, std::string(driver_messages::kBoundedImageOnly));
}

TEST_F(EndToEnd, TheApplicationTalksOnlyToTheServiceItStarted) {
    auto transport = makeTransport();
    EXPECT_EQ(transport->send("first", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "first");
    const pid_t original = transport->servicePid();
    transport->abandonConnection();
    // Another process takes the service's name.
    const fs::path socketPath = runtimeFolder / privateInferenceServiceName();
    fs::remove(socketPath);
    UniqueFd impostor = listenAt(socketPath);
    EXPECT_EQ(transport->send("second", std::nullopt, "You are Tolva.", std::nullopt, {}).text, "second");
    EXPECT_NE(transport->servicePid(), original);
    // The impostor saw a connection at most, never a frame.
    UniqueFd accepted(::accept4(impostor.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (accepted) {
        char byte;
        const ssize_t got = ::recv(accepted.get(), &byte, 1, 0);
        EXPECT_LE(got, 0);
    }
}

class ServiceProcess : public EndToEnd {
protected:
    ServiceProcess() : launcher(VELMORA_SCRIPTED_SERVICE) {}
    PrivateInferenceServiceLauncher launcher;
};

TEST_F(ServiceProcess, ClosesConnectionsFromAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    Client own(launcher.connect());
    ASSERT_TRUE(own.runtimeStatus());
    // Open the way through the file permissions so that only the service's own check stands.
    const fs::path socketPath = runtimeFolder / privateInferenceServiceName();
    fs::permissions(runtimeFolder, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(socketPath, fs::perms::all);
    // The record the child sends is made here: a forked copy of this many-threaded process may only
    // make async-signal-safe calls, and its wait for an answer is bounded.
    auto [writer, reader] = seqpacketPair();
    FrameSocket(std::move(writer)).send(encodeServiceCall({std::string(wire::kRuntimeStatus), 1, {}, {}}));
    char record[512];
    const ssize_t recordSize = ::recv(reader.get(), record, sizeof record, 0);
    ASSERT_GT(recordSize, 0);
    const sockaddr_un address = [] {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", privateInferenceServiceName().c_str());
        return a;
    }();
    const pid_t child = ::fork();
    if (child == 0) {
        // From inside the folder, so that the private folders above it do not matter.
        if (::chdir(runtimeFolder.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
            ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (socket < 0 || ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        ::send(socket, record, static_cast<std::size_t>(recordSize), MSG_NOSIGNAL);   // may meet a closed end already
        pollfd answer{socket, POLLIN, 0};
        if (::poll(&answer, 1, 20000) != 1) ::_exit(4);   // neither answered nor closed
        char byte;
        ::_exit(::recv(socket, &byte, 1, 0) > 0 ? 1 : 0);   // closed without an answer
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::permissions(runtimeFolder, fs::perms::owner_all);
    fs::permissions(socketPath, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(own.runtimeStatus());
}

TEST_F(ServiceProcess, ValidationFailuresCrossTheChannelAsRuntimeCode4290) {
    Client client(launcher.connect());
    const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
    using Change = void (*)(PrivateInferenceIPCRequest&);
    const Change changes[] = {
        [](PrivateInferenceIPCRequest& r) { r.requestID = "not-a-uuid"; },
        [](PrivateInferenceIPCRequest& r) { r.content = " \n"; },
        [](PrivateInferenceIPCRequest& r) { r.systemPrompt = ""; },
        [](PrivateInferenceIPCRequest& r) { r.contextWindowTokens = 255; },
        [](PrivateInferenceIPCRequest& r) { r.maxOutputTokens = 8193; },
        [](PrivateInferenceIPCRequest& r) { r.topK = 0; },
        [](PrivateInferenceIPCRequest& r) { r.topP = 1.5; },
        [](PrivateInferenceIPCRequest& r) { r.temperature = 2.5; },
    };
    for (const auto change : changes) {
        auto request = sampleRequest("valid otherwise");
        change(request);
        const auto answer = client.generate(encodeRequest(request), model.get());
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain(), "app.velmora.VelmoraLocal.private-inference.runtime");
        EXPECT_EQ(answer.error->code(), 4290);
        EXPECT_EQ(answer.error->description(), "The private on-device runtime could not complete this request.");
    }
    const auto fine = client.generate(encodeRequest(sampleRequest("still serving")), model.get());
    ASSERT_TRUE(fine.data);
    EXPECT_EQ(decodeReply(*fine.data).text, "still serving");
}

TEST_F(ServiceProcess, MalformedTruncatedAndOversizedFramesLeaveTheServiceServing) {
    FrameSocket raw(launcher.connect());
    const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
    const int descriptors[] = {model.get()};
    const std::string generate(wire::kGenerate);
    ASSERT_TRUE(raw.send("{\"message\":\"" + generate + "\",\"replyID\":1,\"requestData\":\"{", descriptors));
    ASSERT_TRUE(raw.send(encodeServiceCall({generate, 2, std::string(kMaxFrameBytes, ' '), {}}), descriptors));
    ASSERT_TRUE(raw.send(encodeServiceCall({generate, 3, std::string(kChannelPayloadLimitBytes + 1, ' '), {}}), descriptors));
    ASSERT_TRUE(raw.send("\x01\x02 not a frame"));
    ASSERT_TRUE(raw.send(encodeServiceCall({generate, 4, encodeRequest(sampleRequest("alive")), {}}), descriptors));
    std::map<std::uint64_t, ServiceAnswer> answers;
    while (answers.size() < 4) {
        auto frame = raw.receive();
        ASSERT_TRUE(frame);
        auto decoded = decodeServiceFrame(frame->text);
        if (auto* answer = std::get_if<ServiceAnswer>(&decoded)) answers[answer->replyTo] = *answer;
    }
    EXPECT_EQ(answers[1].error->code(), 4290);
    EXPECT_EQ(answers[2].error->description(), "The private inference request exceeded its bounded IPC budget.");
    EXPECT_EQ(answers[3].error->description(), "The private inference request exceeded its bounded IPC budget.");
    ASSERT_TRUE(answers[4].data);
    EXPECT_EQ(decodeReply(*answers[4].data).text, "alive");
}

TEST_F(ServiceProcess, DescriptorsAndWorkFilesReturnToTheirStartAfterManyRequests) {
    Client client(launcher.connect());
    const auto report = [&] {
        const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
        auto request = sampleRequest("report");
        request.requestID = PrivateInferenceXPCTransport::newRequestID();
        const auto answer = client.generate(encodeRequest(request), model.get());
        EXPECT_TRUE(answer.data);
        return answer.data ? Json::parse(decodeReply(*answer.data).text) : Json();
    };
    const auto before = report();
    ASSERT_EQ(before["workFolder"].size(), 1u);   // the report's own alias
    for (int round = 0; round < 10; ++round) {
        for (const char* content : {"chunks a|b|c", "fail-engine", "nothing", "huge 600000", " "}) {
            const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
            auto request = sampleRequest(content);
            request.requestID = PrivateInferenceXPCTransport::newRequestID();
            client.generate(encodeRequest(request), model.get());
        }
        const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
        auto request = sampleRequest("hang");
        request.requestID = PrivateInferenceXPCTransport::newRequestID();
        auto pending = client.generateLater(encodeRequest(request), model.get());
        ASSERT_TRUE(client.updates.waitFor(request.requestID));
        client.cancel(request.requestID);
        pending.wait_for(std::chrono::seconds(10));
    }
    client.reset();
    const auto after = report();
    EXPECT_EQ(after["openDescriptors"], before["openDescriptors"]);
    EXPECT_EQ(after["workFolder"].size(), 1u);
}

}  // namespace
}  // namespace velmora::inference
