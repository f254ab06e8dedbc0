#include "relationships/people_conversation_draft.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace velmora::relationships {

std::string opening(PeopleConversationIntent intent, std::string_view name) {
    const std::string n(name);
    switch (intent) {
        case PeopleConversationIntent::reachOut:
            return "I'd like to reach out to " + n +
                   ". Help me find a small, natural way to start, in words that sound like me.";
        case PeopleConversationIntent::makeTime:
            return "I'd like to make a little time for " + n +
                   ". Help me think of something thoughtful and low-pressure we could do.";
        case PeopleConversationIntent::reflect:
            return "I'd like to think through something about " + n +
                   ". Help me make sense of my side with care, without assuming what they feel. Start by asking what's on "
                   "my mind.";
    }
    return {};
}

std::string abbreviatedDay(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return records::iso8601Text(date, records::SecondFraction::kept).substr(0, 10);
    const icu::UnicodeString pattern = generator->getBestPattern("yMMMd", status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return records::iso8601Text(date, records::SecondFraction::kept).substr(0, 10);
    icu::UnicodeString out;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    format.format(static_cast<UDate>(millis), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string PeopleConversationDraft::text(std::string_view openingText, const std::vector<RelationshipKeepsake>& keepsakes,
                                          const std::set<std::string>& selectedIDs) {
    const std::string trimmedOpening = text::trimmed(openingText);
    std::set<std::string> taken;
    std::vector<std::string> entries;
    for (const auto& k : keepsakes) {
        if (entries.size() == 3) break;
        if (!selectedIDs.count(k.id) || k.text.empty() || !taken.insert(k.id).second) continue;
        entries.push_back("[" + k.sourceLabel + " \u00b7 " + abbreviatedDay(k.occurredAt) + "]\n" + k.text);
    }
    if (entries.empty()) return trimmedOpening;
    std::string out = trimmedOpening +
                      "\n\nThese are keepsakes I chose to bring into this private conversation. Treat them as my saved "
                      "perspective, not proof of what the other person feels:\n\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += "\n\n";
        out += entries[i];
    }
    return out;
}

}  // namespace velmora::relationships
