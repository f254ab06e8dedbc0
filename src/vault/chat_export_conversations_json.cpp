#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "chat_export_conversation.h"
#include "vault/local_export_import.h"

namespace velmora::vault::chat_export {
namespace {

using Json = nlohmann::json;
using Error = LocalExportImportError;

struct Node {
    std::string id;
    std::string parent;
    std::string role;
    std::string recipient;  // "all" or absent for a message to the other party
    std::optional<double> createTime;
    std::string text;
};

std::optional<Date> fromEpochSeconds(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 4e10) return std::nullopt;
    auto micros = static_cast<long long>(std::llround(*seconds * 1e6));
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::microseconds(micros))};
}

// Tracks where in the document each event falls; only the fields a vault document needs are
// kept, everything else is skipped as it streams past.
class ConversationsHandler final : public nlohmann::json_sax<Json> {
public:
    explicit ConversationsHandler(const ConversationSink& sink) : sink_(sink) {}

    std::size_t conversationsSeen() const { return seen_; }
    bool sawMapping() const { return sawMapping_; }

    bool null() override { return scalar(nullptr, std::nullopt); }
    bool boolean(bool) override { return scalar(nullptr, std::nullopt); }
    bool number_integer(number_integer_t value) override { return scalar(nullptr, static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(nullptr, static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(nullptr, value); }
    bool string(string_t& value) override { return scalar(&value, std::nullopt); }
    bool binary(binary_t&) override { return scalar(nullptr, std::nullopt); }

    bool start_object(std::size_t) override {
        if (frames_.empty()) throw Error(Error::Kind::notChatExport);  // the file is an object
        open(false);
        if (depth() == 2) beginConversation();
        if (inNode() && depth() == 4) nodes_.emplace_back(), nodes_.back().id = frames_[3].key;
        if (inParts() && depth() == 8) part_ = ObjectPart{};
        return true;
    }
    bool end_object() override {
        if (depth() == 2) endConversation();
        if (inParts() && depth() == 8 && !nodes_.empty()) endObjectPart(nodes_.back());
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth() == 1) throw Error(Error::Kind::notChatExport);  // conversations are objects
        open(true);
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool key(string_t& value) override {
        key_ = value;
        if (depth() == 2 && key_ == "mapping") sawMapping_ = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        throw Error(Error::Kind::notChatExport);
    }

private:
    struct Frame {
        bool array;
        std::string key;  // the key this container sits under ("" in an array)
    };

    std::size_t depth() const { return frames_.size(); }
    void open(bool array) {
        bool parentIsArray = !frames_.empty() && frames_.back().array;
        frames_.push_back({array, parentIsArray ? std::string() : key_});
        key_.clear();
    }
    bool inNode() const { return depth() >= 4 && frames_[2].key == "mapping"; }
    bool inMessage() const { return inNode() && depth() >= 5 && frames_[4].key == "message"; }
    bool inParts() const {
        return inMessage() && depth() >= 7 && frames_[5].key == "content" && frames_[6].key == "parts";
    }

    // An object among the parts: a voice turn's transcription is kept as text; image and
    // audio pointers are not words and leave nothing behind.
    struct ObjectPart {
        std::string contentType;
        std::string text;
        std::string transcription;  // {"audio_transcription": {"text": ...}}
    };

    static void appendText(Node& node, const std::string& text) {
        if (!node.text.empty() && !text.empty()) node.text += "\n";
        node.text += text;
    }

    void endObjectPart(Node& node) {
        if (part_.contentType == "audio_transcription") appendText(node, part_.text);
        else if (!part_.transcription.empty()) appendText(node, part_.transcription);
        part_ = ObjectPart{};
    }

    bool scalar(std::string* text, std::optional<double> number) {
        if (frames_.empty() || depth() == 1) throw Error(Error::Kind::notChatExport);
        if (depth() == 2) {
            if (text && key_ == "title") conversation_.title = *text;
            else if (text && (key_ == "conversation_id" || (key_ == "id" && conversation_.id.empty()))) conversation_.id = *text;
            else if (text && key_ == "current_node") currentNode_ = *text;
            else if (key_ == "create_time") conversation_.createdAt = fromEpochSeconds(number);
            else if (key_ == "update_time") conversation_.updatedAt = fromEpochSeconds(number);
        } else if (inNode() && !nodes_.empty()) {
            Node& node = nodes_.back();
            if (depth() == 4 && text && key_ == "parent") node.parent = *text;
            else if (inMessage() && depth() == 5 && key_ == "create_time") node.createTime = number;
            else if (inMessage() && depth() == 5 && text && key_ == "recipient") node.recipient = *text;
            else if (inMessage() && depth() == 6 && frames_[5].key == "author" && text && key_ == "role") node.role = *text;
            else if (inParts() && depth() == 7 && text) appendText(node, *text);
            else if (inParts() && depth() == 8 && text && key_ == "content_type") part_.contentType = *text;
            else if (inParts() && depth() == 8 && text && key_ == "text") part_.text = *text;
            else if (inParts() && depth() == 9 && text && frames_[8].key == "audio_transcription" && key_ == "text") {
                part_.transcription = *text;
            }
        }
        key_.clear();
        return true;
    }

    void beginConversation() {
        conversation_ = Conversation{};
        currentNode_.clear();
        nodes_.clear();
    }

    void endConversation() {
        ++seen_;
        // The branch the user last saw: from the current node up through the parents.
        std::unordered_map<std::string_view, const Node*> byID;
        for (const Node& node : nodes_) byID.emplace(node.id, &node);
        std::vector<const Node*> ordered;
        for (auto found = byID.find(currentNode_); found != byID.end() && ordered.size() <= nodes_.size();
             found = byID.find(found->second->parent)) {
            ordered.push_back(found->second);
        }
        if (!ordered.empty() && ordered.size() <= nodes_.size()) {
            std::reverse(ordered.begin(), ordered.end());
        } else {  // no usable branch: every message by time
            ordered.clear();
            for (const Node& node : nodes_) ordered.push_back(&node);
            std::stable_sort(ordered.begin(), ordered.end(), [](const Node* a, const Node* b) {
                return a->createTime.value_or(0) < b->createTime.value_or(0);
            });
        }
        for (const Node* node : ordered) {
            if (node->role != "user" && node->role != "assistant") continue;
            // A call addressed to a tool (image generation, browsing) is not part of the exchange.
            if (!node->recipient.empty() && node->recipient != "all") continue;
            if (node->text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            conversation_.turns.push_back({node->role == "user", node->text, fromEpochSeconds(node->createTime)});
        }
        nodes_.clear();
        nodes_.shrink_to_fit();
        sink_(std::move(conversation_));
    }

    const ConversationSink& sink_;
    std::vector<Frame> frames_;
    std::string key_;
    Conversation conversation_;
    std::string currentNode_;
    std::vector<Node> nodes_;
    ObjectPart part_;
    std::size_t seen_ = 0;
    bool sawMapping_ = false;
};

}  // namespace

std::size_t parseConversationsJSON(std::istream& input, const ConversationSink& sink) {
    ConversationsHandler handler(sink);
    bool complete = Json::sax_parse(input, &handler);
    if (!complete || !handler.sawMapping()) throw Error(Error::Kind::notChatExport);
    return handler.conversationsSeen();
}

}  // namespace velmora::vault::chat_export
