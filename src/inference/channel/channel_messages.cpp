#include "inference/channel/channel_messages.h"

#include <nlohmann/json.hpp>

#include "inference/channel/private_inference_channel.h"

namespace velmora::inference {
namespace {
using Json = nlohmann::ordered_json;

std::string dump(const Json& object) { return object.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json parseObject(std::string_view frame) {
    Json object = Json::parse(frame, nullptr, false);
    if (object.is_discarded() || !object.is_object()) throw ChannelFrameError("The frame is not a JSON object.");
    return object;
}

std::string stringMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) throw ChannelFrameError(std::string("The frame has no text \"") + key + "\".");
    return it->get<std::string>();
}

std::uint64_t idMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_unsigned()) throw ChannelFrameError(std::string("The frame has no \"") + key + "\".");
    return it->get<std::uint64_t>();
}

bool isServiceOperation(std::string_view name) {
    return name == wire::kRuntimeStatus || name == wire::kGenerate || name == wire::kAnalyzeImage ||
           name == wire::kCancel || name == wire::kReset || name == wire::kPreload;
}

// Collects the top-level "message" and "replyID" and stops at the first other key or error.
class HeaderReader final : public nlohmann::json_sax<Json> {
public:
    std::optional<std::string> message;
    std::optional<std::uint64_t> replyID;

    bool key(string_t& name) override {
        if (depth_ != 1) return true;
        current_ = name;
        return name == "message" || name == "replyID";
    }
    bool string(string_t& value) override {
        if (depth_ == 1 && current_ == "message") message = value;
        return depth_ == 1;
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (depth_ == 1 && current_ == "replyID") replyID = value;
        return depth_ == 1;
    }
    bool start_object(std::size_t) override { return ++depth_ == 1; }
    bool end_object() override { return false; }
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int depth_ = 0;
    std::string current_;
};

}  // namespace

std::string encodeServiceCall(const ServiceCall& call) {
    Json object = Json::object();
    object["message"] = call.message;
    object["replyID"] = call.replyID;
    if (call.requestData) object["requestData"] = *call.requestData;
    if (call.requestID) object["requestID"] = *call.requestID;
    return dump(object);
}

ServiceCall decodeServiceCall(std::string_view frame) {
    const Json object = parseObject(frame);
    ServiceCall call;
    call.message = stringMember(object, "message");
    if (!isServiceOperation(call.message)) throw ChannelFrameError("The frame names no operation of the service.");
    call.replyID = idMember(object, "replyID");
    if (call.message == wire::kGenerate || call.message == wire::kAnalyzeImage || call.message == wire::kPreload) {
        call.requestData = stringMember(object, "requestData");
    } else if (call.message == wire::kCancel) {
        call.requestID = stringMember(object, "requestID");
    }
    return call;
}

std::optional<ServiceCall> recoverServiceCallHeader(std::string_view framePrefix) {
    HeaderReader reader;
    Json::sax_parse(framePrefix, &reader, nlohmann::detail::input_format_t::json, false);
    if (!reader.message || !reader.replyID || !isServiceOperation(*reader.message)) return std::nullopt;
    return ServiceCall{*reader.message, *reader.replyID, std::nullopt, std::nullopt};
}

std::string encodeServiceAnswer(const ServiceAnswer& answer) {
    Json object = Json::object();
    object["replyTo"] = answer.replyTo;
    if (answer.data) object["data"] = *answer.data;
    if (answer.error) {
        object["error"] = Json{{"domain", answer.error->domain()},
                               {"code", answer.error->code()},
                               {"description", answer.error->description()}};
    }
    if (answer.value) object["value"] = *answer.value;
    return dump(object);
}

std::string encodeProgressUpdate(const ProgressUpdate& update) {
    Json object = Json::object();
    object["message"] = wire::kInferenceDidUpdate;
    object["requestID"] = update.requestID;
    object["partialText"] = update.partialText;
    return dump(object);
}

std::variant<ServiceAnswer, ProgressUpdate> decodeServiceFrame(std::string_view frame) {
    const Json object = parseObject(frame);
    if (object.contains("replyTo")) {
        ServiceAnswer answer;
        answer.replyTo = idMember(object, "replyTo");
        if (object.contains("data")) answer.data = stringMember(object, "data");
        if (auto it = object.find("error"); it != object.end()) {
            if (!it->is_object()) throw ChannelFrameError("The frame's error is not an object.");
            auto code = it->find("code");
            if (code == it->end() || !code->is_number_integer()) throw ChannelFrameError("The frame's error has no code.");
            answer.error.emplace(stringMember(*it, "domain"), code->get<std::int64_t>(), stringMember(*it, "description"));
        }
        if (auto it = object.find("value"); it != object.end()) {
            if (!it->is_boolean()) throw ChannelFrameError("The frame's value is not a truth value.");
            answer.value = it->get<bool>();
        }
        return answer;
    }
    if (stringMember(object, "message") != wire::kInferenceDidUpdate) {
        throw ChannelFrameError("The frame names no operation of the application.");
    }
    return ProgressUpdate{stringMember(object, "requestID"), stringMember(object, "partialText")};
}

}  // namespace velmora::inference
