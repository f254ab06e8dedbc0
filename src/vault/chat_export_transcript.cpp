#include <array>

#include "chat_export_conversation.h"
#include "import_text.h"

namespace velmora::vault::chat_export {
namespace {

constexpr std::array<std::string_view, 4> kUserNames = {"user", "you", "me", "human"};
constexpr std::array<std::string_view, 5> kAssistantNames = {"assistant", "chatgpt", "gpt", "ai", "bot"};

enum class Speaker { none, user, assistant };

Speaker speakerNamed(std::string_view name) {
    std::string lowered = import_text::lower(import_text::trim(name));
    for (auto n : kUserNames) if (lowered == n) return Speaker::user;
    for (auto n : kAssistantNames) if (lowered == n) return Speaker::assistant;
    return Speaker::none;
}

std::string_view stripEmphasis(std::string_view text) {
    while (!text.empty() && (text.front() == '*' || text.front() == '_')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '*' || text.back() == '_')) text.remove_suffix(1);
    return text;
}

struct SpeakerLine {
    Speaker speaker = Speaker::none;
    std::string rest;
};

// "User: hi", "**You:** hi", "**ChatGPT**: hi", "## Assistant", "ChatGPT said:".
SpeakerLine readSpeakerLine(std::string_view line) {
    std::string trimmed = import_text::trim(line);
    std::string_view text = trimmed;
    bool heading = false;
    while (!text.empty() && text.front() == '#') text.remove_prefix(1), heading = true;
    if (heading) {
        std::string name(stripEmphasis(import_text::trim(text)));
        if (!name.empty() && name.back() == ':') name.pop_back();
        Speaker speaker = speakerNamed(stripEmphasis(name));
        if (speaker != Speaker::none) return {speaker, {}};
        return {};
    }
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon > 40) return {};
    std::string_view name = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    // "**You:** text" puts the closing emphasis after the colon
    while (!rest.empty() && (rest.front() == '*' || rest.front() == '_')) rest.remove_prefix(1);
    name = stripEmphasis(name);
    std::string nameText(name);
    if (nameText.size() > 5 && import_text::lower(nameText).ends_with(" said")) nameText.resize(nameText.size() - 5);
    Speaker speaker = speakerNamed(nameText);
    if (speaker == Speaker::none) return {};
    return {speaker, import_text::trim(rest)};
}

// The next line without its ending (LF or CRLF); false at the end. A line longer than
// `most` bytes is refused before more of it is read.
bool readLine(std::streambuf& input, std::string& line, std::uint64_t most) {
    using Traits = std::streambuf::traits_type;
    line.clear();
    if (Traits::eq_int_type(input.sgetc(), Traits::eof())) return false;
    for (auto c = input.sbumpc(); !Traits::eq_int_type(c, Traits::eof()) && c != '\n'; c = input.sbumpc()) {
        if (line.size() >= most) throw LocalExportImportError(LocalExportImportError::Kind::importTooLarge);
        line += Traits::to_char_type(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string headingTitle(std::string_view line) {
    if (!line.starts_with("# ")) return {};
    return import_text::trim(stripEmphasis(import_text::trim(line.substr(2))));
}

}  // namespace

std::vector<Conversation> parseTranscript(std::istream& input, const std::string& fallbackTitle,
                                          std::optional<Date> modifiedAt, KeptText& kept) {
    std::vector<Conversation> conversations;
    Conversation current;
    current.title = fallbackTitle;
    current.updatedAt = modifiedAt;
    Turn* turn = nullptr;
    auto finishTurn = [&] {
        if (turn) turn->text = import_text::trim(turn->text);
        if (turn && turn->text.empty()) current.turns.pop_back();
        turn = nullptr;
    };
    auto finishConversation = [&] {
        finishTurn();
        if (!current.turns.empty()) conversations.push_back(std::move(current));
        current = Conversation{};
        current.title = fallbackTitle;
        current.updatedAt = modifiedAt;
    };
    std::streambuf& source = *input.rdbuf();
    std::string line;
    bool first = true;
    while (readLine(source, line, kept.remaining())) {
        if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // byte-order mark
        first = false;
        if (!import_text::isValidUTF8(line)) return {};
        SpeakerLine speaker = readSpeakerLine(line);
        if (speaker.speaker != Speaker::none) {
            finishTurn();
            kept.addRecord(speaker.rest.size());
            current.turns.push_back({speaker.speaker == Speaker::user, speaker.rest, std::nullopt});
            turn = &current.turns.back();
            continue;
        }
        if (std::string title = headingTitle(line); !title.empty()) {
            finishConversation();
            kept.addRecord(title.size());
            current.title = title;
            continue;
        }
        if (turn) {
            kept.add(line.size() + 1);
            if (!turn->text.empty()) turn->text += "\n";
            turn->text += line;
        }
    }
    finishConversation();
    return conversations;
}

}  // namespace velmora::vault::chat_export
