#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "inference/channel/channel_messages.h"
#include "inference/channel/frame_socket.h"
#include "inference/channel/private_inference_channel.h"
#include "inference/channel/private_inference_ipc_records.h"
#include "test_support/temp_folder.h"
#include <nlohmann/json.hpp>

namespace velmora::inference {
namespace {

PrivateInferenceIPCRequest fullRequest() {
    return {"6F9619FF-8B86-4011-B42D-00C04FC964FF", "conversation-7", "Gemma 4 E2B", "Hello \"there\"\n", "You are Tolva.",
            "turn context", R"([{"role":"user","content":"hi"}])", "cpuOnly", 4096, 768, 1024, 64, 0.95, 0.7000000000000001,
            true};
}

TEST(PrivateInferenceRecords, RoundTripInTheRecordsKeyOrder) {
    const auto full = fullRequest();
    const std::string text = encodeRequest(full);
    EXPECT_EQ(text.substr(0, 60), R"({"requestID":"6F9619FF-8B86-4011-B42D-00C04FC964FF","convers)");
    EXPECT_EQ(text.find("\": "), std::string::npos);   // no whitespace added
    EXPECT_EQ(text.find(", \""), std::string::npos);
    EXPECT_EQ(decodeRequest(text), full);

    auto minimal = full;
    minimal.conversationID.reset();
    minimal.extraContext.reset();
    minimal.historyJSON.reset();
    const std::string minimalText = encodeRequest(minimal);
    for (const char* key : {"conversationID", "extraContext", "historyJSON"}) {
        EXPECT_EQ(minimalText.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(decodeRequest(minimalText), minimal);

    const PrivateInferenceIPCReply reply{"id", " text ", "Model", "Mac CPU", std::nullopt};
    EXPECT_EQ(encodeReply(reply), R"({"requestID":"id","text":" text ","modelDisplayName":"Model","backendLabel":"Mac CPU"})");
    EXPECT_EQ(decodeReply(encodeReply(reply)), reply);
}

TEST(PrivateInferenceRecords, ReadsLenientlyOnlyWhereTheFormatAllows) {
    const std::string base = encodeRequest(fullRequest());
    const auto edited = [&](const std::function<void(nlohmann::json&)>& edit) {
        auto json = nlohmann::json::parse(base);
        edit(json);
        return json.dump();
    };
    // Accepted: null optionals, unknown keys, any key order (plain json sorts them).
    const auto nullConversation = decodeRequest(edited([](auto& j) { j["conversationID"] = nullptr; }));
    EXPECT_FALSE(nullConversation.conversationID);
    EXPECT_EQ(decodeRequest(edited([](auto& j) { j["unknown"] = {1, 2}; })), fullRequest());
    EXPECT_EQ(decodeRequest(edited([](auto& j) { j["topP"] = 1; })).topP, 1.0);
    // Refused: any required key missing, null or of the wrong type.
    for (const char* key : {"requestID", "modelDisplayName", "content", "systemPrompt", "backendPreference",
                            "contextWindowTokens", "maxOutputTokens", "cpuPrefillChunkSize", "topK", "topP", "temperature",
                            "usesVision"}) {
        EXPECT_THROW(decodeRequest(edited([&](auto& j) { j.erase(key); })), PrivateInferenceDecodingError) << key;
        EXPECT_THROW(decodeRequest(edited([&](auto& j) { j[key] = nullptr; })), PrivateInferenceDecodingError) << key;
        EXPECT_THROW(decodeRequest(edited([&](auto& j) { j[key] = nlohmann::json::array(); })), PrivateInferenceDecodingError) << key;
    }
    for (const auto& [key, value] : std::vector<std::pair<const char*, nlohmann::json>>{
             {"contextWindowTokens", 4096.5}, {"topK", "64"}, {"usesVision", 1}, {"extraContext", 5},
             {"contextWindowTokens", 18446744073709551615ull}}) {
        EXPECT_THROW(decodeRequest(edited([&, &key = key, &value = value](auto& j) { j[key] = value; })), PrivateInferenceDecodingError) << key;
    }
    for (const char* text : {"", "[]", "{", "\"text\"", "{\"requestID\":\"a\"}"}) {
        EXPECT_THROW(decodeRequest(text), PrivateInferenceDecodingError) << text;
        EXPECT_THROW(decodeReply(text), PrivateInferenceDecodingError) << text;
    }
    const auto reply = decodeReply(R"({"extra":1,"backendLabel":"Mac CPU","warning":null,"text":"t","modelDisplayName":"M","requestID":"r"})");
    EXPECT_EQ(reply, (PrivateInferenceIPCReply{"r", "t", "M", "Mac CPU", std::nullopt}));
}

TEST(ChannelMessages, CallsAnswersAndUpdatesRoundTrip) {
    const ServiceCall call{std::string(wire::kGenerate), 42, encodeRequest(fullRequest()), std::nullopt};
    const auto decoded = decodeServiceCall(encodeServiceCall(call));
    EXPECT_EQ(decoded.message, call.message);
    EXPECT_EQ(decoded.replyID, 42u);
    EXPECT_EQ(decoded.requestData, call.requestData);

    const ServiceAnswer answer{42, std::nullopt, PrivateInferenceError(runtimeErrorDomain(), 4290, "text"), std::nullopt};
    const auto back = std::get<ServiceAnswer>(decodeServiceFrame(encodeServiceAnswer(answer)));
    EXPECT_EQ(back.replyTo, 42u);
    ASSERT_TRUE(back.error);
    EXPECT_EQ(back.error->domain(), "app.velmora.VelmoraLocal.private-inference.runtime");
    EXPECT_EQ(back.error->code(), 4290);
    EXPECT_EQ(back.error->description(), "text");

    const auto update = std::get<ProgressUpdate>(decodeServiceFrame(encodeProgressUpdate({"id", "so far"})));
    EXPECT_EQ(update.partialText, "so far");

    for (const char* frame : {R"({"message":"rm -rf","replyID":1})", R"({"message":"resetWithReply:","replyID":-1})",
                              R"({"message":"cancelWithRequestID:withReply:","replyID":1})", "null"}) {
        EXPECT_THROW(decodeServiceCall(frame), ChannelFrameError) << frame;
    }
    // The header of a frame cut short can still be read.
    const std::string whole = encodeServiceCall(call);
    const auto header = recoverServiceCallHeader(whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->message, call.message);
    EXPECT_EQ(header->replyID, 42u);
    EXPECT_FALSE(recoverServiceCallHeader("garbage"));
}

TEST(FrameSocket, CarriesLargeFramesWithTheirDescriptorsAndReportsOversizedOnes) {
    auto [a, b] = seqpacketPair();
    FrameSocket sender(std::move(a));
    FrameSocket receiver(std::move(b));
    test::TempFolder dir;
    const UniqueFd file(::open((dir / "f").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
    ASSERT_EQ(::write(file.get(), "abc", 3), 3);
    const std::string large(1'000'000, 'L');
    const std::string huge(kMaxFrameBytes + 1, 'H');

    std::thread writer([&] {
        const int descriptors[] = {file.get(), file.get()};
        EXPECT_TRUE(sender.send(large, descriptors));
        EXPECT_TRUE(sender.send(huge));
        EXPECT_TRUE(sender.send(""));
        EXPECT_TRUE(sender.send("after"));
        sender.shutdown();
    });
    auto first = receiver.receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, ReceivedFrame::Status::complete);
    EXPECT_EQ(first->text, large);
    ASSERT_EQ(first->descriptors.size(), 2u);
    char buffer[3];
    EXPECT_EQ(::pread(first->descriptors[0].get(), buffer, 3, 0), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(::fcntl(first->descriptors[1].get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    auto second = receiver.receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, ReceivedFrame::Status::oversized);
    EXPECT_LE(second->text.size(), kMaxFrameBytes);
    auto empty = receiver.receive();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "");
    auto after = receiver.receive();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text, "after");
    EXPECT_FALSE(receiver.receive());   // the peer ended the connection
    writer.join();
    EXPECT_FALSE(sender.send("gone"));
}

TEST(FrameSocket, RecordsThatBreakTheFramingAreReportedMalformed) {
    auto [a, b] = seqpacketPair();
    FrameSocket receiver(std::move(b));
    const auto sendRaw = [fd = a.get()](const std::string& record) {
        ASSERT_EQ(::send(fd, record.data(), record.size(), MSG_NOSIGNAL), static_cast<ssize_t>(record.size()));
    };
    sendRaw("Qbad flag");
    sendRaw(std::string(kFrameRecordPayloadBytes + 100, 'E'));   // longer than any record may be
    sendRaw("Eok");
    auto badFlag = receiver.receive();
    ASSERT_TRUE(badFlag);
    EXPECT_EQ(badFlag->status, ReceivedFrame::Status::malformed);
    auto tooLong = receiver.receive();
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->status, ReceivedFrame::Status::malformed);
    auto fine = receiver.receive();
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, ReceivedFrame::Status::complete);
    EXPECT_EQ(fine->text, "ok");
}

TEST(PrivateInferenceChannel, NamesAndLimits) {
    EXPECT_EQ(privateInferenceServiceName(), "app.velmora.VelmoraLocal.PrivateInferenceService");
    EXPECT_EQ(serviceErrorDomain(), "app.velmora.VelmoraLocal.private-inference");
    EXPECT_EQ(bridgeErrorDomain(), "app.velmora.VelmoraLocal.litertlm-mac");
    EXPECT_EQ(kChannelPayloadLimitBytes, 524288u);
    EXPECT_EQ(kHistoryLimitBytes, 131072u);
    EXPECT_EQ(kImageFileLimitBytes, 50331648);
}

}  // namespace
}  // namespace velmora::inference
