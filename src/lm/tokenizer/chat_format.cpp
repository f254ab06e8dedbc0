#include "lm/chat_format.h"

#include <algorithm>
#include <optional>

namespace velmora::lm {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

// The conversation as template text (markers, parsed as specials), turn text (never parsed) and the
// slots an image's embeddings fill.
class ChatText final {
public:
    void marker(std::string text) { parts_.push_back({std::move(text), true, 0}); }
    void text(std::string text) { parts_.push_back({std::move(text), false, 0}); }
    void slots(std::size_t count) { parts_.push_back({{}, false, count}); }

    // Appends the tokens to `ids`, and each run of slots' first position to `slotPositions`.
    void encode(const Tokenizer& tokenizer, std::vector<TokenId>& ids, std::vector<std::size_t>& slotPositions) const {
        std::vector<TextSegment> segments;
        const auto flush = [&] {
            const std::vector<TokenId> body = tokenizer.encode(segments);
            ids.insert(ids.end(), body.begin(), body.end());
            segments.clear();
        };
        for (const auto& part : parts_) {
            if (part.slots == 0) {
                segments.push_back({part.text, part.parseSpecial});
                continue;
            }
            flush();
            slotPositions.push_back(ids.size());
            ids.insert(ids.end(), part.slots, kImageSlotToken);
        }
        flush();
    }

private:
    struct Part {
        std::string text;
        bool parseSpecial;
        std::size_t slots;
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

// Thinking a model turn keeps when it goes back into the prompt.
enum class PastThinking { keep, dropThinkBlocks, keepAfterLastEnd };

// Removes what the model thought before answering, as the family's template does for earlier turns.
std::string withoutThinking(std::string_view text, PastThinking rule) {
    constexpr std::string_view open = "<think>", close = "</think>";
    if (rule == PastThinking::keepAfterLastEnd) {
        const std::size_t end = text.rfind(close);
        return std::string(end == std::string_view::npos ? text : text.substr(end + close.size()));
    }
    if (rule == PastThinking::keep) return std::string(text);
    std::string kept;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t begin = text.find(open, pos);
        if (begin == std::string_view::npos) {
            kept.append(text.substr(pos));
            break;
        }
        kept.append(text.substr(pos, begin - pos));
        const std::size_t end = text.find(close, begin);
        pos = end == std::string_view::npos ? text.size() : end + close.size();
    }
    return std::string(trimmed(kept));
}

// How a family marks its turns. Openers and closers are template markers, except in the plain
// transcript where they are ordinary text.
struct TurnFormat {
    std::optional<std::string_view> systemOpen;   // none: no system role, the text opens the next user turn
    std::string_view systemClose;
    std::string_view userOpen;
    std::string_view userClose;
    std::string_view modelOpen;
    std::string_view modelClose;
    std::string_view generationOpen;
    bool trim;                                    // the family's template trims turn text
    bool markers = true;
    PastThinking pastThinking = PastThinking::keep;
};

TurnFormat turnFormatOf(ChatFormat format) {
    switch (format) {
        case ChatFormat::gemma:
            return {std::nullopt, "", "<start_of_turn>user\n", "<end_of_turn>\n", "<start_of_turn>model\n",
                    "<end_of_turn>\n", "<start_of_turn>model\n", true};
        case ChatFormat::gemma4:
            // Thinking stays off: the reply opens with an empty thought channel.
            return {"<|turn>system\n", "<turn|>\n", "<|turn>user\n", "<turn|>\n", "<|turn>model\n", "<turn|>\n",
                    "<|turn>model\n<|channel>thought\n<channel|>", true, true, PastThinking::dropThinkBlocks};
        case ChatFormat::chatml:
            return {"<|im_start|>system\n", "<|im_end|>\n", "<|im_start|>user\n", "<|im_end|>\n",
                    "<|im_start|>assistant\n", "<|im_end|>\n", "<|im_start|>assistant\n", false};
        case ChatFormat::llama3:
            return {"<|start_header_id|>system<|end_header_id|>\n\n", "<|eot_id|>",
                    "<|start_header_id|>user<|end_header_id|>\n\n", "<|eot_id|>",
                    "<|start_header_id|>assistant<|end_header_id|>\n\n", "<|eot_id|>",
                    "<|start_header_id|>assistant<|end_header_id|>\n\n", true};
        case ChatFormat::phi3:
            return {"<|system|>\n", "<|end|>\n", "<|user|>\n", "<|end|>\n", "<|assistant|>\n", "<|end|>\n",
                    "<|assistant|>\n", false};
        case ChatFormat::deepseekR1:
            // The system text stands bare after the BOS; the reply starts by thinking.
            return {"", "", "<\uFF5CUser\uFF5C>", "", "<\uFF5CAssistant\uFF5C>", "<\uFF5Cend\u2581of\u2581sentence\uFF5C>",
                    "<\uFF5CAssistant\uFF5C><think>\n", false, true, PastThinking::keepAfterLastEnd};
        case ChatFormat::plain:
            break;
    }
    // Models without a trained turn format get a labelled transcript.
    return {"", "\n", "User: ", "\n", "Assistant: ", "\n", "Assistant:", true, false};
}

}  // namespace

ChatFormat chatFormatFor(std::string_view architecture, const Vocabulary& vocabulary) {
    if (vocabulary.chatTemplate) {
        const std::string_view t = *vocabulary.chatTemplate;
        if (contains(t, "<|turn>")) return ChatFormat::gemma4;
        if (contains(t, "<start_of_turn>")) return ChatFormat::gemma;
        if (contains(t, "<\uFF5CUser\uFF5C>") && contains(t, "<\uFF5CAssistant\uFF5C>")) return ChatFormat::deepseekR1;
        if (contains(t, "<|im_start|>")) return ChatFormat::chatml;
        if (contains(t, "<|start_header_id|>")) return ChatFormat::llama3;
        if (contains(t, "<|assistant|>") && contains(t, "<|end|>")) return ChatFormat::phi3;
    }
    // Variants ("gemma3n", "qwen2moe", ...) keep their family's turn format.
    if (architecture == "gemma4") return ChatFormat::gemma4;
    if (architecture.starts_with("gemma")) return ChatFormat::gemma;
    if (architecture.starts_with("qwen2") || architecture.starts_with("qwen3") || architecture == "lfm2") {
        return ChatFormat::chatml;
    }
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
    std::vector<std::size_t> imagePositions;
    return encodeChat(tokenizer, format, turns, addGenerationPrompt, imagePositions);
}

std::vector<TokenId> encodeChat(const Tokenizer& tokenizer, ChatFormat format, const std::vector<ChatTurn>& turns,
                                bool addGenerationPrompt, std::vector<std::size_t>& imagePositions) {
    const TurnFormat f = turnFormatOf(format);
    ChatText chat;
    const auto markup = [&](std::string_view text) {
        if (f.markers) chat.marker(std::string(text));
        else chat.text(std::string(text));
    };
    const auto turn = [&](std::string_view open, std::string content, std::string_view close,
                          const std::vector<std::size_t>& images = {}) {
        markup(open);
        // Gemma reads an image as its embeddings between its family's two markers, straight before the
        // turn's text: Gemma 4's, or those of Gemma 3 and 3n.
        const bool gemma4 = format == ChatFormat::gemma4;
        for (const std::size_t rows : images) {
            chat.marker(gemma4 ? "<|image>" : "<start_of_image>");
            chat.slots(rows);
            chat.marker(gemma4 ? "<image|>" : "<end_of_image>");
        }
        chat.text(std::move(content));
        markup(close);
    };
    std::string carried;   // system text waiting for a user turn
    for (const ChatTurn& t : turns) {
        if (t.role == ChatRole::system && !f.systemOpen) {
            carried = contentOf(t, carried, f.trim);
        } else if (t.role == ChatRole::system) {
            turn(*f.systemOpen, contentOf(t, {}, f.trim), f.systemClose);
        } else if (t.role == ChatRole::user) {
            turn(f.userOpen, contentOf(t, carried, f.trim), f.userClose, t.imageTokens);
            carried.clear();
        } else {
            ChatTurn reply = t;
            reply.text = withoutThinking(t.text, f.pastThinking);
            turn(f.modelOpen, contentOf(reply, {}, f.trim), f.modelClose);
        }
    }
    if (!carried.empty()) turn(f.userOpen, carried, f.userClose);
    if (addGenerationPrompt) markup(f.generationOpen);

    std::vector<TokenId> ids;
    if (tokenizer.addsBos()) ids.push_back(*tokenizer.bos());
    chat.encode(tokenizer, ids, imagePositions);
    return ids;
}

}  // namespace velmora::lm
