#include "relationships/people_map_builder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "relationships/relationship_text.h"
#include "relationships/role_detector.h"

namespace velmora::relationships {

namespace {

using K = vault::LocalDataVaultSourceKind;

bool isContextKind(K kind) {
    switch (kind) {
        case K::localChatGPT:
        case K::calendar:
        case K::reminders:
        case K::contacts:
        case K::mail:
        case K::discord:
        case K::memories:
        case K::threads: return true;
        default: return false;
    }
}

std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

struct Ranked {
    RelationshipPeopleMapCandidate candidate;
    std::string key;
};

}  // namespace

std::vector<RelationshipPeopleMapCandidate> RelationshipPeopleMapBuilder::candidates(
    const RelationshipReplayBatchResult& batch, const std::vector<MacMessagesConversation>& conversations,
    const std::map<std::int64_t, MacMessagesContactPresentation>& presentations,
    const std::vector<RelationshipPerson>& existingPeople,
    const std::vector<RelationshipMentionCandidate>& mentionCandidates,
    const vault::LocalDataVault* vault, Date now) {
    // The local-only context documents, each folded once for the searches of every draft.
    struct ContextDocument {
        text::FoldedSearchText searchable;
        const std::string* sourceTitle;
    };
    std::vector<ContextDocument> context;
    if (vault && !batch.drafts.empty()) {
        for (const auto& source : vault->sources) {
            for (const auto& d : source.documents) {
                if (d.isLocalOnly() && isContextKind(d.sourceKind))
                    context.push_back({text::FoldedSearchText(d.searchableText()), &d.sourceTitle});
            }
        }
    }
    std::map<std::int64_t, const MacMessagesConversation*> conversationByID;
    for (const auto& c : conversations) conversationByID.emplace(c.id, &c);
    std::map<std::int64_t, const RelationshipPerson*> personByConversation;
    for (const auto& p : existingPeople) personByConversation.emplace(p.messagesConversationID, &p);

    std::vector<Ranked> ranked;
    for (const auto& draft : batch.drafts) {
        const auto conversationIt = conversationByID.find(draft.conversationID);
        if (conversationIt == conversationByID.end()) continue;
        const MacMessagesConversation& conversation = *conversationIt->second;
        if (conversation.participantCount != 1) continue;
        const auto personIt = personByConversation.find(conversation.id);
        const RelationshipPerson* person = personIt == personByConversation.end() ? nullptr : personIt->second;
        const auto presentationIt = presentations.find(conversation.id);
        const MacMessagesContactPresentation* presentation =
            presentationIt == presentations.end() ? nullptr : &presentationIt->second;

        std::string name;
        std::vector<std::string> aliases;
        if (person) {
            name = person->name;
            aliases = person->aliases;
        } else {
            if (!presentation || presentation->contactNames.empty()) continue;
            name = presentation->displayName;
            for (const auto& contactName : presentation->contactNames) {
                if (text::compareIgnoringCase(contactName, presentation->displayName) != 0) aliases.push_back(contactName);
            }
        }
        name = text::trimmed(name);
        if (text::characterCount(name) < 2) continue;
        std::vector<std::string> terms{name};
        terms.insert(terms.end(), aliases.begin(), aliases.end());

        double days = 3650;
        double recencyPoints = 0;
        if (conversation.lastMessageAt) {
            days = std::chrono::duration<double>(now - *conversation.lastMessageAt).count() / 86400.0;
            if (days < 0) {
                days = 0;
                recencyPoints = 365;
            } else if (days <= 365) {
                recencyPoints = 365 - days;
            }
        }
        const int sent = conversation.sentMessageCount;

        std::vector<text::FoldedTerm> searchTerms;
        for (const auto& t : terms) {
            std::string trimmedTerm = text::trimmed(t);
            if (text::characterCount(trimmedTerm) >= 3) searchTerms.emplace_back(trimmedTerm);
        }
        int matched = 0;
        std::set<std::string> titles;
        for (const auto& d : context) {
            for (const auto& t : searchTerms) {
                if (d.searchable.containsWholeWord(t)) {
                    ++matched;
                    titles.insert(*d.sourceTitle);
                    break;
                }
            }
        }

        std::vector<std::string> statements;
        for (const auto& mention : mentionCandidates) {
            const std::string m = text::lowercased(text::trimmed(mention.name));
            if (text::characterCount(m) < 2) continue;
            bool matches = false;
            for (const auto& term : terms) {
                const std::string t = text::lowercased(text::trimmed(term));
                if (text::characterCount(t) < 2) continue;
                if (t == m || firstWord(t) == m || firstWord(m) == t) {
                    matches = true;
                    break;
                }
            }
            if (matches) statements.insert(statements.end(), mention.userMentions.begin(), mention.userMentions.end());
        }
        std::optional<RelationshipPerson> existing;
        if (person) existing = *person;
        auto suggestion = RelationshipRoleDetector::suggestion(draft, name, aliases, statements, existing);

        const double score = (recencyPoints / 365.0) * 0.4 +
                             0.27 * std::min(1.0, std::log10(std::max(1.0, static_cast<double>(sent))) / 3.0) +
                             0.18 * std::min(1.0, static_cast<double>(draft.insights.size()) / 5.0) +
                             0.15 * std::min(1.0, static_cast<double>(titles.size()) / 3.0);
        std::string activity;
        if (days <= 30 && sent >= 250) {
            activity = "A strong recent thread";
        } else if (days <= 90) {
            activity = "Recently in touch";
        } else if (sent >= 500) {
            activity = "A frequent conversation";
        } else {
            activity = "Part of your Messages history";
        }

        RelationshipPeopleMapCandidate c;
        c.draft = draft;
        c.name = name;
        c.aliases = aliases;
        for (const auto& insight : draft.insights) c.selectedInsightIDs.insert(insight.id);
        c.selectedRelationshipRole = person ? person->relationshipRole : suggestion.role;
        c.relationshipRoleSuggestion = std::move(suggestion);
        c.isIncluded = true;
        c.activityLabel = activity;
        c.importanceScore = score;
        c.localContextMatchCount = matched;
        for (const auto& title : titles) {
            if (c.localContextSourceTitles.size() == 3) break;
            c.localContextSourceTitles.push_back(title);
        }
        std::string key;
        if (person) {
            key = "person:" + person->id;
        } else if (presentation && presentation->contactIdentifiers.size() == 1) {
            key = "contact:" + presentation->contactIdentifiers.front();
        } else {
            key = "conversation:" + std::to_string(conversation.id);
        }
        ranked.push_back({std::move(c), std::move(key)});
    }

    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.candidate.importanceScore != b.candidate.importanceScore) {
            return a.candidate.importanceScore > b.candidate.importanceScore;
        }
        const Date da = a.candidate.draft.lastMessageAt.value_or(Date::min());
        const Date db = b.candidate.draft.lastMessageAt.value_or(Date::min());
        return da > db;
    });
    std::set<std::string> seen;
    std::vector<RelationshipPeopleMapCandidate> out;
    for (auto& r : ranked) {
        if (!seen.insert(r.key).second) continue;
        out.push_back(std::move(r.candidate));
        if (out.size() == kMaximumCandidates) break;
    }
    return out;
}

}  // namespace velmora::relationships
