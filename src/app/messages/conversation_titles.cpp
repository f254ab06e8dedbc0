#include "app/messages/conversation_titles.h"

#include "relationships/people_conversation_draft.h"

#include <QString>
#include <set>

#include "app/account/account_form.h"

namespace velmora::app::messages {
namespace {

std::string formatted(const std::string& title) {
    return account_form::formatPhoneNumber(QString::fromStdString(title)).toStdString();
}

std::string countText(int count) { return std::to_string(count) + (count == 1 ? " message" : " messages"); }

// What tells one conversation of a group apart at each level, most readable first.
std::string suffix(const velmora::messages::MacMessagesConversation& conversation, int level, int place) {
    std::string out = conversation.lastMessageAt ? relationships::abbreviatedDay(*conversation.lastMessageAt)
                                                 : std::string("no date");
    if (level >= 1) out += " \u00b7 " + countText(conversation.messageCount);
    if (level >= 2) out += " \u00b7 #" + std::to_string(place);
    return out;
}

}  // namespace

std::map<std::int64_t, std::string> shownConversationTitles(const std::vector<TitledConversation>& conversations) {
    std::map<std::string, std::vector<const velmora::messages::MacMessagesConversation*>> groups;
    std::map<std::int64_t, std::string> base;
    for (const auto& [conversation, title] : conversations) {
        base[conversation.id] = formatted(title);
        groups[base[conversation.id]].push_back(&conversation);
    }
    std::map<std::int64_t, std::string> out;
    for (const auto& [title, members] : groups) {
        if (members.size() == 1) {
            out[members.front()->id] = title;
            continue;
        }
        for (int level = 0; level <= 2; ++level) {
            std::set<std::string> seen;
            for (int place = 0; place < int(members.size()); ++place) seen.insert(suffix(*members[place], level, place + 1));
            if (seen.size() < members.size() && level < 2) continue;
            for (int place = 0; place < int(members.size()); ++place) {
                out[members[place]->id] = title + " \u00b7 " + suffix(*members[place], level, place + 1);
            }
            break;
        }
    }
    return out;
}

}  // namespace velmora::app::messages
