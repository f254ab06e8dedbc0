#include "inference_service/private_inference_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include <fstream>
#include <thread>

#include "inference/channel/channel_messages.h"
#include "inference/channel/frame_socket.h"
#include "inference/channel/private_inference_channel.h"
#include "scripted_bridge.h"
#include "support/service_fixture.h"

namespace velmora::inference_service::test {
namespace {
using namespace velmora::inference;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kRuntimeDomain = "app.velmora.VelmoraLocal.private-inference.runtime";
const std::string kServiceDomain = "app.velmora.VelmoraLocal.private-inference";

std::size_t openDescriptorCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(PrivateInferenceService, StreamsTheWholeTextSoFarThenRepliesAndReleasesTheRequest) {
    InProcessService service;
    auto client = service.connect();
    const auto request = sampleRequest("chunks Hel|lo| there");
    auto model = service.openModel();
    const auto answer = client->generate(encodeRequest(request), model.get());
    ASSERT_TRUE(answer.data) << (answer.error ? answer.error->what() : "no answer");
    EXPECT_EQ(decodeReply(*answer.data), (PrivateInferenceIPCReply{request.requestID, "Hello there", "Test Model", "CPU", {}}));
    EXPECT_EQ(client->updates.texts(request.requestID), (std::vector<std::string>{"Hel", "Hello", "Hello there"}));
    client->reset();   // the queue has passed the request's clearing
    EXPECT_TRUE(service.workFolderEntries().empty());
    const auto bridges = ScriptedBridge::made();
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_TRUE(bridges[0]->dropped());
    EXPECT_TRUE(client->runtimeStatus());
}

TEST(PrivateInferenceService, ReachesTheModelThroughAnAliasNamedAfterTheRequest) {
    InProcessService service;
    auto client = service.connect();
    auto request = sampleRequest("describe");
    request.historyJSON = R"([{"role":"user","content":"earlier"}])";
    request.extraContext = "  context  ";
    request.backendPreference = "cpuOnly";
    // A stale entry of the same name is replaced.
    std::ofstream(service.workFolder / (request.requestID + ".litertlm")) << "stale";
    auto model = service.openModel();
    const auto answer = client->generate(encodeRequest(request), model.get());
    ASSERT_TRUE(answer.data);
    const auto described = Json::parse(decodeReply(*answer.data).text);
    EXPECT_EQ(described["modelPath"], (service.workFolder / (request.requestID + ".litertlm")).string());
    EXPECT_EQ(described["modelBytes"], "GGUF-test-model");
    EXPECT_EQ(described["cacheDirectory"], service.workFolder.string());
    EXPECT_EQ(described["systemPrompt"], "You are Tolva.");
    EXPECT_EQ(described["historyJSON"], *request.historyJSON);
    EXPECT_EQ(described["extraContext"], "  context  ");
    EXPECT_EQ(described["contextWindowTokens"], 3072);
    EXPECT_EQ(described["backendLabel"], "CPU");
    client->reset();
    EXPECT_TRUE(service.workFolderEntries().empty());
}

TEST(PrivateInferenceService, ReportsEachFailureInItsDomainWithItsCode) {
    struct Case {
        std::string content;
        std::string domain;
        std::int64_t code;
        std::string text;
    };
    const std::string runtimeText = "The private on-device runtime could not complete this request.";
    const Case cases[] = {
        {"fail-settings", kRuntimeDomain, 4211, runtimeText},
        {"fail-engine", kRuntimeDomain, 4212, runtimeText},
        {"fail-conversation-setup", kRuntimeDomain, 4213, runtimeText},
        {"fail-conversation", kRuntimeDomain, 4220, runtimeText},
        {"fail-tool", kRuntimeDomain, 4240, runtimeText},
        {"   ", kRuntimeDomain, 4290, runtimeText},   // fails validation
        {"nothing", kServiceDomain, 4101, "The on-device model returned no result."},
        {"huge 524289", kServiceDomain, 4101, "The private inference result exceeded its bounded IPC budget."},
    };
    InProcessService service;
    auto client = service.connect();
    for (const auto& c : cases) {
        auto model = service.openModel();
        const auto answer = client->generate(encodeRequest(sampleRequest(c.content)), model.get());
        ASSERT_TRUE(answer.error) << c.content;
        EXPECT_FALSE(answer.data) << c.content;
        EXPECT_EQ(answer.error->domain(), c.domain) << c.content;
        EXPECT_EQ(answer.error->code(), c.code) << c.content;
        EXPECT_EQ(answer.error->description(), c.text) << c.content;
    }
    const auto undecodable = client->generate(R"({"requestID":"x"})", service.openModel().get());
    ASSERT_TRUE(undecodable.error);
    EXPECT_EQ(undecodable.error->code(), 4290);
    // A reply of just under the budget still goes through.
    auto model = service.openModel();
    const auto big = client->generate(encodeRequest(sampleRequest("huge 400000")), model.get());
    ASSERT_TRUE(big.data);
    EXPECT_LE(big.data->size(), kChannelPayloadLimitBytes);
    client->reset();
    EXPECT_TRUE(service.workFolderEntries().empty());
}

TEST(PrivateInferenceService, AcceptsRequestDataUpToTheBudgetAndRefusesOneByteMore) {
    InProcessService service;
    auto client = service.connect();
    auto request = sampleRequest("within");
    request.extraContext = "";
    const std::size_t base = encodeRequest(request).size();
    request.extraContext = std::string(kChannelPayloadLimitBytes - base, 'e');
    const std::string exact = encodeRequest(request);
    ASSERT_EQ(exact.size(), kChannelPayloadLimitBytes);
    auto model = service.openModel();
    const auto accepted = client->generate(exact, model.get());
    ASSERT_TRUE(accepted.data);
    EXPECT_EQ(decodeReply(*accepted.data).text, "within");

    request.extraContext->push_back('e');
    const auto refused = client->generate(encodeRequest(request), model.get());
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->domain(), kServiceDomain);
    EXPECT_EQ(refused.error->code(), 4101);
    EXPECT_EQ(refused.error->description(), "The private inference request exceeded its bounded IPC budget.");
    EXPECT_EQ(ScriptedBridge::made().size(), 1u);   // the refused one never reached the queue
}

TEST(PrivateInferenceService, CancelStopsOnlyTheActiveRequest) {
    InProcessService service;
    auto client = service.connect();
    const auto request = sampleRequest("hang");
    auto model = service.openModel();
    auto pending = client->generateLater(encodeRequest(request), model.get());
    ASSERT_TRUE(client->updates.waitFor(request.requestID));
    client->cancel("11111111-2222-3333-4444-555555555555");
    ASSERT_EQ(ScriptedBridge::made().size(), 1u);
    EXPECT_EQ(ScriptedBridge::made()[0]->cancelCount(), 0);
    EXPECT_EQ(service.workFolderEntries(), std::vector<std::string>{request.requestID + ".litertlm"});

    client->cancel(request.requestID);
    EXPECT_TRUE(service.workFolderEntries().empty());
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto answer = pending.get();
    // Either the text so far or a runtime boundary error, by where the generation stood.
    if (answer.data) {
        EXPECT_EQ(decodeReply(*answer.data).text, "partial");
    } else {
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->code(), 4290);
    }
    client->cancel(request.requestID);   // while idle: only acknowledged
    client->reset();
    EXPECT_TRUE(client->runtimeStatus());
}

TEST(PrivateInferenceService, VisionNeedsItsFlagAndReadsTheImageThroughItsDescriptor) {
    InProcessService service;
    auto client = service.connect();
    std::ofstream(service.dir / "photo.jpg") << "JPEG-bytes";
    const UniqueFd image(::open((service.dir / "photo.jpg").c_str(), O_RDONLY | O_CLOEXEC));
    auto model = service.openModel();

    auto request = sampleRequest("describe");
    const auto refused = client->analyzeImage(encodeRequest(request), model.get(), image.get());
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), 4290);
    EXPECT_TRUE(ScriptedBridge::made().empty());   // refused before any alias or bridge

    request.usesVision = true;
    const auto answer = client->analyzeImage(encodeRequest(request), model.get(), image.get());
    ASSERT_TRUE(answer.data);
    const auto described = Json::parse(decodeReply(*answer.data).text);
    EXPECT_EQ(described["images"], Json::array({"JPEG-bytes"}));
    EXPECT_EQ(described["useVisionBackend"], true);
    EXPECT_TRUE(service.workFolderEntries().empty());   // released before the reply

    EXPECT_EQ(described["projectorBytes"], "");

    // The model's vision projector travels as a third descriptor and reaches the runtime's settings.
    std::ofstream(service.dir / "mmproj.gguf") << "GGUF-projector";
    const UniqueFd projector(::open((service.dir / "mmproj.gguf").c_str(), O_RDONLY | O_CLOEXEC));
    const auto withProjector = client->analyzeImage(encodeRequest(request), model.get(), image.get(), projector.get());
    ASSERT_TRUE(withProjector.data);
    EXPECT_EQ(Json::parse(decodeReply(*withProjector.data).text)["projectorBytes"], "GGUF-projector");

    request.extraContext = std::string(kChannelPayloadLimitBytes, 'v');
    const auto oversized = client->analyzeImage(encodeRequest(request), model.get(), image.get());
    ASSERT_TRUE(oversized.error);
    EXPECT_EQ(oversized.error->description(), "The private vision request exceeded its bounded IPC budget.");
}

TEST(PrivateInferenceService, ALateCompletionDoesNotReleaseTheRequestThatReplacedIt) {
    InProcessService service;
    auto client = service.connect();
    auto first = sampleRequest("hang");
    auto second = sampleRequest("slow 15");
    second.requestID = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
    auto model = service.openModel();
    auto firstAnswer = client->generateLater(encodeRequest(first), model.get());
    ASSERT_TRUE(client->updates.waitFor(first.requestID));
    auto secondAnswer = client->generateLater(encodeRequest(second), model.get());
    // The first is cancelled and answered; its late clearing must leave the second in place.
    ASSERT_EQ(firstAnswer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(client->updates.waitFor(second.requestID));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(service.workFolderEntries(), std::vector<std::string>{second.requestID + ".litertlm"});
    const auto answer = secondAnswer.get();
    ASSERT_TRUE(answer.data);
    EXPECT_EQ(decodeReply(*answer.data).text, "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 ");
    client->reset();
    EXPECT_TRUE(service.workFolderEntries().empty());
}

TEST(PrivateInferenceService, TheEndOfTheConnectionStopsEvenAVisionRequestHoldingTheQueue) {
    InProcessService service;
    auto client = service.connect();
    std::ofstream(service.dir / "photo.jpg") << "JPEG";
    const UniqueFd image(::open((service.dir / "photo.jpg").c_str(), O_RDONLY | O_CLOEXEC));
    auto request = sampleRequest("hang");
    request.usesVision = true;
    auto model = service.openModel();
    client->connection->analyzeImage(encodeRequest(request), model.get(), image.get(), [](auto, auto) {}, [] {});
    for (int i = 0; i < 500 && service.workFolderEntries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(service.workFolderEntries().size(), 1u);
    client->invalidate();
    for (int i = 0; i < 500 && !service.workFolderEntries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(service.workFolderEntries().empty());
    ASSERT_EQ(ScriptedBridge::made().size(), 1u);
    EXPECT_GE(ScriptedBridge::made()[0]->cancelCount(), 1);
}

TEST(PrivateInferenceService, UnreadableFramesGetTheirErrorsAndTheConnectionKeepsServing) {
    InProcessService service;
    FrameSocket raw(service.connectRaw());
    auto model = service.openModel();
    const int descriptors[] = {model.get()};
    const auto answerTo = [&](std::uint64_t replyID) -> std::optional<ServiceAnswer> {
        for (;;) {
            auto frame = raw.receive();
            if (!frame) return std::nullopt;
            auto decoded = decodeServiceFrame(frame->text);
            if (std::holds_alternative<ProgressUpdate>(decoded)) continue;
            auto& answer = std::get<ServiceAnswer>(decoded);
            if (answer.replyTo != replyID) return std::nullopt;
            return answer;
        }
    };
    const std::string generate(wire::kGenerate);

    // Cut-off JSON whose header can still be read.
    ASSERT_TRUE(raw.send(R"({"message":")" + generate + R"(","replyID":7,"requestData":"{\"requ)", descriptors));
    auto answer = answerTo(7);
    ASSERT_TRUE(answer && answer->error);
    EXPECT_EQ(answer->error->code(), 4290);
    // A generate call without its model handle.
    ASSERT_TRUE(raw.send(encodeServiceCall({generate, 8, encodeRequest(sampleRequest("x")), {}})));
    answer = answerTo(8);
    ASSERT_TRUE(answer && answer->error);
    EXPECT_EQ(answer->error->code(), 4290);
    // Larger than any frame may be: answered as an oversized request.
    std::string huge = encodeServiceCall({generate, 9, std::string(kMaxFrameBytes, 'a'), {}});
    ASSERT_TRUE(raw.send(huge, descriptors));
    answer = answerTo(9);
    ASSERT_TRUE(answer && answer->error);
    EXPECT_EQ(answer->error->domain(), kServiceDomain);
    EXPECT_EQ(answer->error->description(), "The private inference request exceeded its bounded IPC budget.");
    // Nothing readable at all, and a record with a broken framing byte: dropped without an answer.
    ASSERT_TRUE(raw.send("not json"));
    ASSERT_EQ(::send(raw.fd(), "Xjunk", 5, MSG_NOSIGNAL), 5);
    // Still serving.
    ASSERT_TRUE(raw.send(encodeServiceCall({std::string(wire::kRuntimeStatus), 10, {}, {}})));
    answer = answerTo(10);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, true);
    ASSERT_TRUE(raw.send(encodeServiceCall({generate, 11, encodeRequest(sampleRequest("fine")), {}}), descriptors));
    answer = answerTo(11);
    ASSERT_TRUE(answer && answer->data);
    EXPECT_EQ(decodeReply(*answer->data).text, "fine");
}

TEST(PrivateInferenceService, LeavesNoDescriptorOrFileBehindAfterManyRequests) {
    InProcessService service;
    auto client = service.connect();
    client->reset();
    const std::size_t before = openDescriptorCount();
    for (int round = 0; round < 5; ++round) {
        for (const char* content : {"chunks a|b", "fail-engine", "nothing", "   "}) {
            auto model = service.openModel();
            client->generate(encodeRequest(sampleRequest(content)), model.get());
        }
        auto model = service.openModel();
        const auto request = sampleRequest("hang");
        auto pending = client->generateLater(encodeRequest(request), model.get());
        ASSERT_TRUE(client->updates.waitFor(request.requestID));
        client->cancel(request.requestID);
        pending.wait_for(std::chrono::seconds(10));
    }
    client->reset();
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_TRUE(service.workFolderEntries().empty());
}

}  // namespace
}  // namespace velmora::inference_service::test
