#include "lm/chat_format.h"

#include <algorithm>

namespace velmora::lm {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// The conversation as template text (markers, parsed as specials) and turn text (never parsed).
class ChatText final {
public:
    void marker(std::string text) { parts_.push_back({std::move(text), true}); }
    void text(std::string text) { parts_.push_back({std::move(text), false}); }

    std::vector<TextSegment> segments() const {
        std::vector<TextSegment> segments;
        for (const auto& part : parts_) segments.push_back({part.text, part.parseSpecial});
        return segments;
    }

private:
    struct Part {
        std::string text;
        bool parseSpecial;
    };
    std::vector<Part> parts_;
};

// A turn's text with its extra context in front, and anything carried into it before that.
std::string contentOf(const ChatTurn& turn, std::string_view carried, bool trim) {
    std::string content;
    for (std::string_view part : {carried, std::string_view(turn.extraContext), std::string_view(turn.text)}) {
        if (trim) part = trimmed(part);
        if (part.empty()) continue;
        if (!content.empty()) content += "\n\n";
        content += part;
    }
    return content;
}

// <start_of_turn>user ... <end_of_turn>; there is no system role, so system text opens the next user turn.
void gemma(ChatText& chat, const std::vector<ChatTurn>& turns, bool addGenerationPrompt) {
    std::string system;
    const auto turn = [&](std::string_view role, const std::string& content) {
        chat.marker("<start_of_turn>" + std::string(role) + "\n");
        chat.text(content);
        chat.marker("<end_of_turn>\n");
    };
    for (const ChatTurn& t : turns) {
        if (t.role == ChatRole::system) {
            system = contentOf(t, system, true);
        } else if (t.role == ChatRole::user) {
            turn("user", contentOf(t, system, true));
            system.clear();
        } else {
            turn("model", contentOf(t, {}, true));
        }
    }
    if (!system.empty()) turn("user", system);
    if (addGenerationPrompt) chat.marker("<start_of_turn>model\n");
}

// ChatML: <|im_start|>role\n ... <|im_end|>\n
void chatml(ChatText& chat, const std::vector<ChatTurn>& turns, bool addGenerationPrompt) {
    for (const ChatTurn& t : turns) {
        const char* role = t.role == ChatRole::system ? "system" : t.role == ChatRole::user ? "user" : "assistant";
        chat.marker(std::string("<|im_start|>") + role + "\n");
        chat.text(contentOf(t, {}, false));
        chat.marker("<|im_end|>\n");
    }
    if (addGenerationPrompt) chat.marker("<|im_start|>assistant\n");
}

// <|start_header_id|>role<|end_header_id|>\n\n ... <|eot_id|>
void llama3(ChatText& chat, const std::vector<ChatTurn>& turns, bool addGenerationPrompt) {
    for (const ChatTurn& t : turns) {
        const char* role = t.role == ChatRole::system ? "system" : t.role == ChatRole::user ? "user" : "assistant";
        chat.marker(std::string("<|start_header_id|>") + role + "<|end_header_id|>\n\n");
        chat.text(contentOf(t, {}, true));
        chat.marker("<|eot_id|>");
    }
    if (addGenerationPrompt) chat.marker("<|start_header_id|>assistant<|end_header_id|>\n\n");
}

// <|system|>\n ... <|end|>\n, likewise <|user|> and <|assistant|>
void phi3(ChatText& chat, const std::vector<ChatTurn>& turns, bool addGenerationPrompt) {
    for (const ChatTurn& t : turns) {
        const char* role = t.role == ChatRole::system ? "<|system|>" : t.role == ChatRole::user ? "<|user|>" : "<|assistant|>";
        chat.marker(std::string(role) + "\n");
        chat.text(contentOf(t, {}, false));
        chat.marker("<|end|>\n");
    }
    if (addGenerationPrompt) chat.marker("<|assistant|>\n");
}

// Models without a trained turn format get a labelled transcript.
void plain(ChatText& chat, const std::vector<ChatTurn>& turns, bool addGenerationPrompt) {
    for (const ChatTurn& t : turns) {
        const char* label = t.role == ChatRole::system ? "" : t.role == ChatRole::user ? "User: " : "Assistant: ";
        chat.text(label + contentOf(t, {}, true) + (t.role == ChatRole::system ? "\n\n" : "\n"));
    }
    if (addGenerationPrompt) chat.text("Assistant:");
}

}  // namespace

ChatFormat chatFormatFor(std::string_view architecture, const Vocabulary& vocabulary) {
    if (vocabulary.chatTemplate) {
        const std::string_view t = *vocabulary.chatTemplate;
        if (contains(t, "<start_of_turn>")) return ChatFormat::gemma;
        if (contains(t, "<|im_start|>")) return ChatFormat::chatml;
        if (contains(t, "<|start_header_id|>")) return ChatFormat::llama3;
        if (contains(t, "<|assistant|>") && contains(t, "<|end|>")) return ChatFormat::phi3;
    }
    if (architecture == "gemma" || architecture == "gemma2" || architecture == "gemma3") return ChatFormat::gemma;
    if (architecture == "qwen2" || architecture == "qwen3") return ChatFormat::chatml;
    if (architecture == "phi3") return ChatFormat::phi3;
    if (architecture == "llama") {
        const auto& tokens = vocabulary.tokens;
        const bool headers = std::find(tokens.begin(), tokens.end(), "<|start_header_id|>") != tokens.end();
        return headers ? ChatFormat::llama3 : ChatFormat::plain;
    }
    return ChatFormat::plain;
}

std::vector<TokenId> encodeChat(const Tokenizer& tokenizer, ChatFormat format, const std::vector<ChatTurn>& turns,
                                bool addGenerationPrompt) {
    ChatText chat;
    switch (format) {
        case ChatFormat::gemma: gemma(chat, turns, addGenerationPrompt); break;
        case ChatFormat::chatml: chatml(chat, turns, addGenerationPrompt); break;
        case ChatFormat::llama3: llama3(chat, turns, addGenerationPrompt); break;
        case ChatFormat::phi3: phi3(chat, turns, addGenerationPrompt); break;
        case ChatFormat::plain: plain(chat, turns, addGenerationPrompt); break;
    }
    std::vector<TokenId> ids;
    if (tokenizer.addsBos()) ids.push_back(*tokenizer.bos());
    const std::vector<TextSegment> segments = chat.segments();
    const std::vector<TokenId> body = tokenizer.encode(segments);
    ids.insert(ids.end(), body.begin(), body.end());
    return ids;
}

}  // namespace velmora::lm
