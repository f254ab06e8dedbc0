#include "discord_package_json.h"

#include <nlohmann/json.hpp>

namespace velmora::vault::discord_json {
namespace {

using Json = nlohmann::json;

// Package files are two levels deep (channel.json's guild, a message's own fields); a
// deeper file is not one of them, and stopping there keeps the walk's memory flat.
constexpr std::size_t kMaxDepth = 16;

class Handler final : public nlohmann::json_sax<Json> {
public:
    enum class Shape { messages, index, channel };

    Handler(Shape shape, const std::function<void(Message&&)>* messages,
            const std::function<void(std::string&&, std::string&&)>* index, ChannelInfo* channel)
        : shape_(shape), messages_(messages), index_(index), channel_(channel) {}

    bool null() override { return value(nullptr); }
    bool boolean(bool) override { return value(nullptr); }
    bool number_integer(number_integer_t v) override {
        std::string text = std::to_string(v);
        return value(&text);
    }
    bool number_unsigned(number_unsigned_t v) override {
        std::string text = std::to_string(v);
        return value(&text);
    }
    bool number_float(number_float_t, const string_t& raw) override {
        std::string text = raw;
        return value(&text);
    }
    bool string(string_t& v) override {
        text_ = true;
        const bool kept = value(&v);
        text_ = false;
        return kept;
    }
    bool binary(binary_t&) override { return value(nullptr); }

    bool start_object(std::size_t) override {
        if (depth_ == 0 && shape_ == Shape::messages) return false;  // an array of messages
        if (!open()) return false;
        if (shape_ == Shape::messages && depth_ == 2) message_ = Message{}, upperTimestamp_ = upperContents_ = false;
        if (shape_ == Shape::channel && depth_ == 2) inGuild_ = key_ == "guild";
        key_.clear();
        return true;
    }
    bool end_object() override {
        if (shape_ == Shape::messages && depth_ == 2) (*messages_)(std::move(message_));
        if (depth_ == 2) inGuild_ = false;
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0 && shape_ != Shape::messages) return false;  // index and channel are objects
        key_.clear();
        return open();
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool open() { return ++depth_ <= kMaxDepth; }

    // A scalar under key_ at depth_; strings are moved from when kept.
    bool value(std::string* v) {
        if (depth_ == 0) return false;
        if (v) {
            switch (shape_) {
                case Shape::messages:
                    if (depth_ == 2) keepMessageField(*v);
                    break;
                case Shape::index:
                    if (depth_ == 1 && text_) (*index_)(std::move(key_), std::move(*v));
                    break;
                case Shape::channel:
                    if (depth_ == 1 && key_ == "name") channel_->name = std::move(*v);
                    else if (depth_ == 1 && key_ == "type") channel_->type = std::move(*v);
                    else if (depth_ == 2 && inGuild_ && key_ == "name") channel_->guildName = std::move(*v);
                    break;
            }
        }
        key_.clear();
        return true;
    }

    // "Timestamp" and "Contents" win over their lower-case spellings.
    void keepMessageField(std::string& v) {
        if (key_ == "Timestamp" || (key_ == "timestamp" && !upperTimestamp_)) {
            upperTimestamp_ = key_ == "Timestamp";
            message_.timestamp = std::move(v);
        } else if (key_ == "Contents" || (key_ == "contents" && !upperContents_)) {
            upperContents_ = key_ == "Contents";
            message_.contents = std::move(v);
        }
    }

    Shape shape_;
    const std::function<void(Message&&)>* messages_;
    const std::function<void(std::string&&, std::string&&)>* index_;
    ChannelInfo* channel_;
    std::size_t depth_ = 0;
    std::string key_;
    bool text_ = false;
    bool inGuild_ = false;
    Message message_;
    bool upperTimestamp_ = false;
    bool upperContents_ = false;
};

bool walk(std::istream& input, Handler& handler) { return Json::sax_parse(input, &handler); }

}  // namespace

bool readMessages(std::istream& input, const std::function<void(Message&&)>& sink) {
    Handler handler(Handler::Shape::messages, &sink, nullptr, nullptr);
    return walk(input, handler);
}

bool readIndex(std::istream& input, const std::function<void(std::string&&, std::string&&)>& sink) {
    Handler handler(Handler::Shape::index, nullptr, &sink, nullptr);
    return walk(input, handler);
}

bool readChannel(std::istream& input, ChannelInfo& info) {
    Handler handler(Handler::Shape::channel, nullptr, nullptr, &info);
    return walk(input, handler);
}

}  // namespace velmora::vault::discord_json
