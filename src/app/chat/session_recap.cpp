#include "app/chat/session_recap.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>

#include "assistant/prompt_text.h"
#include "assistant/text.h"

namespace velmora::app::chat {

namespace {

using assistant::AssistantPromptBuilder::truncated;
using assistant::text::trimmed;
using records::BubbleRole;

std::string regexReplaced(const std::string& text, const char* pattern, const char* replacement) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), 0, status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    matcher.reset(input);
    const icu::UnicodeString output = matcher.replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
    if (U_FAILURE(status)) return text;
    std::string result;
    output.toUTF8String(result);
    return result;
}

std::string literalReplaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The last `count` texts of the role, oldest first, each trimmed and cut to `limit`.
std::vector<std::string> lastLines(const std::vector<const records::ChatBubble*>& meaningful, BubbleRole role,
                                   std::size_t count, std::size_t limit) {
    std::vector<std::string> lines;
    for (auto it = meaningful.rbegin(); it != meaningful.rend() && lines.size() < count; ++it) {
        if ((*it)->role == role) lines.push_back(truncated((*it)->text, limit));
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

}  // namespace

std::string sessionTitle(std::string_view firstUserText) {
    const auto title = trimmed(firstUserText);
    if (title.empty()) return "Local conversation";
    return truncated(title, 42);
}

std::optional<std::string> makeLocalConversationRecap(const std::vector<records::ChatBubble>& messages,
                                                      const std::optional<std::string>& previousRecap) {
    std::vector<const records::ChatBubble*> meaningful;
    for (const auto& bubble : messages) {
        if (bubble.role != BubbleRole::system && !assistant::text::isBlank(bubble.text)) meaningful.push_back(&bubble);
    }
    const std::string previous = previousRecap ? trimmed(*previousRecap) : std::string();
    if (meaningful.size() < 4) return previous.empty() ? std::nullopt : std::optional(previous);

    const auto userLines = lastLines(meaningful, BubbleRole::user, 4, 96);
    const auto stanceLines = lastLines(meaningful, BubbleRole::assistant, 3, 90);
    std::vector<std::string> parts;
    if (!previous.empty() && meaningful.size() >= 9) {
        if (const auto earlier = cleanedLocalConversationRecap(previous)) {
            parts.push_back("Earlier through-line: " + truncated(*earlier, 220));
        }
    }
    if (!userLines.empty()) parts.push_back("Recent user through-line: " + assistant::text::joined(userLines, " / "));
    if (!stanceLines.empty()) parts.push_back("Recent Tolva stance: " + assistant::text::joined(stanceLines, " / "));
    const auto recap = cleanedLocalConversationRecap(assistant::text::joined(parts, " "));
    if (!recap) return std::nullopt;
    return truncated(*recap, 700);
}

std::optional<std::string> cleanedLocalConversationRecap(const std::optional<std::string>& recap) {
    if (!recap) return std::nullopt;
    std::string text = trimmed(*recap);
    if (text.empty()) return std::nullopt;
    text = regexReplaced(text, "(Earlier thread:\\s*){2,}", "Earlier thread: ");
    text = regexReplaced(text, "(Earlier through-line:\\s*){2,}", "Earlier through-line: ");
    text = regexReplaced(text, "Earlier (?:thread|through-line):\\s*(?=Earlier (?:thread|through-line):)", "");
    text = regexReplaced(text, "(\\s+)", " ");
    text = literalReplaced(text, "Earlier thread:", "Earlier through-line:");
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<LocalThreadMemoryDisplayState> LocalThreadMemoryDisplayState::make(
    const std::optional<std::string>& localRecap, const std::optional<std::string>& anchorMessageID) {
    if (localRecap && !assistant::text::isBlank(*localRecap)) {
        return LocalThreadMemoryDisplayState{Kind::recap,
                                             "Local memory",
                                             "Tolva is carrying this thread locally on this device.",
                                             trimmed(*localRecap),
                                             "memorychip",
                                             true};
    }
    if (anchorMessageID) {
        return LocalThreadMemoryDisplayState{
            Kind::boundary, "Memory boundary active",
            "Tolva is keeping old messages visible, but only using new turns after your forget point.", std::nullopt,
            "checkmark.shield", false};
    }
    return std::nullopt;
}

void sortSessionsNewestFirst(std::vector<storage::LocalConversationSession>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
        if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
}

std::vector<storage::LocalConversationSession> mergedLocalSessions(
    const std::vector<std::vector<storage::LocalConversationSession>>& sessionsByOwner) {
    std::map<std::string, storage::LocalConversationSession> byID;
    for (const auto& sessions : sessionsByOwner) {
        for (const auto& session : sessions) {
            const auto [it, inserted] = byID.try_emplace(session.id, session);
            if (!inserted && it->second.updatedAt < session.updatedAt) it->second = session;
        }
    }
    std::vector<storage::LocalConversationSession> merged;
    merged.reserve(byID.size());
    for (auto& [id, session] : byID) merged.push_back(std::move(session));
    sortSessionsNewestFirst(merged);
    return merged;
}

namespace {

const records::ChatBubble* newestReply(const std::vector<records::ChatBubble>& messages) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == BubbleRole::assistant && !assistant::text::isBlank(it->text)) return &*it;
    }
    return nullptr;
}

}  // namespace

SessionModelLabel answeringModel(const storage::LocalConversationSession* existing,
                                 const std::vector<records::ChatBubble>& kept, SessionModelLabel active) {
    if (!existing || existing->modelID.empty()) return active;
    const auto* before = newestReply(existing->messages);
    const auto* now = newestReply(kept);
    const bool sameReply = before == now || (before && now && before->id == now->id && before->text == now->text);
    if (!sameReply) return active;
    return {existing->modelID, existing->modelDisplayName};
}

}  // namespace velmora::app::chat
