#include "discord_package_json.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <streambuf>

#include "vault/local_export_import.h"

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

// Passes the file through, ending it once one string (or number) grows past the limit, so
// the parser never holds more of one than that. Counts what the string decodes to at most: a
// byte for a byte or a short escape, three for a \uXXXX escape (a UTF-8 character or half
// of a surrogate pair).
class StringLimit final : public std::streambuf {
public:
    StringLimit(std::streambuf* source, std::uint64_t limit) : source_(source), limit_(limit) {}
    bool exceeded() const { return exceeded_; }

protected:
    int_type underflow() override {
        if (exceeded_) return traits_type::eof();
        const std::streamsize read = source_->sgetn(buffer_, sizeof buffer_);
        std::streamsize end = 0;
        for (; end < read && !exceeded_; ++end) count(buffer_[end]);
        if (exceeded_) --end;
        if (end <= 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + end);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    void count(char c) {
        if (!inString_) {
            // A number or literal is held whole too; structure and white space end one.
            if (c == '"') {
                inString_ = true;
                length_ = 0;
            } else if (std::strchr("{}[],: \t\r\n", c) != nullptr) {
                length_ = 0;
            } else {
                grow(1);
            }
            return;
        }
        if (hexLeft_ > 0) {
            --hexLeft_;
            return;
        }
        if (escaped_) {
            escaped_ = false;
            if (c == 'u') hexLeft_ = 4;
            grow(c == 'u' ? 3 : 1);
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            inString_ = false;
        } else {
            grow(1);
        }
    }
    void grow(std::uint64_t bytes) {
        length_ += bytes;
        if (length_ > limit_) exceeded_ = true;
    }

    std::streambuf* source_;
    std::uint64_t limit_;
    std::uint64_t length_ = 0;
    int hexLeft_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool exceeded_ = false;
    char buffer_[16 * 1024];
};

bool walk(std::istream& input, std::uint64_t maxString, Handler& handler) {
    StringLimit limited(input.rdbuf(), maxString);
    std::istream stream(&limited);
    const bool parsed = Json::sax_parse(stream, &handler);
    if (limited.exceeded()) throw LocalExportImportError(LocalExportImportError::Kind::importTooLarge);
    return parsed;
}

}  // namespace

bool readMessages(std::istream& input, std::uint64_t maxString, const std::function<void(Message&&)>& sink) {
    Handler handler(Handler::Shape::messages, &sink, nullptr, nullptr);
    return walk(input, maxString, handler);
}

bool readIndex(std::istream& input, std::uint64_t maxString,
               const std::function<void(std::string&&, std::string&&)>& sink) {
    Handler handler(Handler::Shape::index, nullptr, &sink, nullptr);
    return walk(input, maxString, handler);
}

bool readChannel(std::istream& input, std::uint64_t maxString, ChannelInfo& info) {
    Handler handler(Handler::Shape::channel, nullptr, nullptr, &info);
    return walk(input, maxString, handler);
}

}  // namespace velmora::vault::discord_json
