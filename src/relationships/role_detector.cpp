#include "relationships/role_detector.h"

#include <set>

namespace velmora::relationships {

namespace {

using Phrases = std::vector<std::string_view>;

const std::set<std::string>& familyIdentityWords() {
    static const std::set<std::string> words = {"mom",  "mommy",   "mama",  "mother", "dad",         "daddy",
                                                "papa", "father",  "parent", "sister", "sis",        "brother",
                                                "bro",  "grandma", "grandmother", "grandpa", "grandfather", "aunt",
                                                "auntie", "uncle", "cousin", "niece", "nephew"};
    return words;
}

const Phrases kFamilyMentionCues = {"my mom",    "my mother", "my mama",  "my dad",     "my father", "my papa",
                                    "my parent", "my sister", "my brother", "my grandma", "my grandpa", "my aunt",
                                    "my uncle",  "my cousin", "is family", "family member"};
const Phrases kPastRomanticMentionCues = {"my ex",           "we broke up",       "used to date",
                                          "used to be together", "former boyfriend", "former girlfriend",
                                          "former partner",  "past relationship", "not together anymore"};
const Phrases kCurrentRomanticMentionCues = {"my boyfriend", "my girlfriend", "my partner",
                                             "we're dating", "we are dating", "i'm dating",
                                             "i am dating",  "seeing each other", "romantic partner"};
const Phrases kCoworkerMentionCues = {"my coworker", "my co-worker", "my colleague", "my cofounder",   "my co-founder",
                                      "my boss",     "my manager",   "my teammate",  "we work together"};
const Phrases kFriendshipMentionCues = {"my friend",    "best friend",  "bestie",        "our friendship",
                                        "close friend", "we're friends", "we are friends"};

bool containsAny(const std::string& text, const Phrases& phrases) {
    for (const auto phrase : phrases) {
        if (text.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

RelationshipRoleSuggestion RelationshipRoleDetector::suggestion(const RelationshipReplayDraft& draft,
                                                                std::string_view name,
                                                                const std::vector<std::string>& aliases,
                                                                const std::vector<std::string>& userMentions,
                                                                const std::optional<RelationshipPerson>& existingPerson) {
    using R = RelationshipRole;
    if (existingPerson && existingPerson->relationshipRole != R::unconfirmed) {
        return {existingPerson->relationshipRole, 1.0, {"You already confirmed this relationship"}};
    }
    std::set<std::string> nameWords;
    for (auto& w : text::foldedWords(name)) nameWords.insert(std::move(w));
    for (const auto& alias : aliases) {
        for (auto& w : text::foldedWords(alias)) nameWords.insert(std::move(w));
    }
    for (const auto& w : nameWords) {
        if (familyIdentityWords().count(w)) return {R::family, 0.96, {"The name you use is a direct family term"}};
    }
    std::string statements;
    for (std::size_t i = 0; i < userMentions.size(); ++i) {
        if (i) statements += ' ';
        statements += userMentions[i];
    }
    statements = text::folded(statements);
    const auto& signals = draft.relationshipSignals;

    if (containsAny(statements, kFamilyMentionCues)) {
        return {R::family, 0.96, {"You described this person as family to Tolva"}};
    }
    const bool pastPhrase = containsAny(statements, kPastRomanticMentionCues);
    if (pastPhrase || signals.breakupCueCount >= 2) {
        RelationshipRoleSuggestion s{R::pastRomantic, pastPhrase ? 0.96 : 0.84, {}};
        if (pastPhrase) s.reasons.push_back("You used a direct past-relationship phrase with Tolva");
        if (signals.breakupCueCount >= 2) {
            s.reasons.push_back("Your sent messages contain " + std::to_string(signals.breakupCueCount) +
                                " breakup references");
        }
        return s;
    }
    if (containsAny(statements, kCurrentRomanticMentionCues)) {
        return {R::currentRomantic, 0.94, {"You described this as a current romantic connection to Tolva"}};
    }
    if (containsAny(statements, kCoworkerMentionCues)) {
        return {R::coworker, 0.92, {"You described this as a work relationship to Tolva"}};
    }
    const bool friendPhrase = containsAny(statements, kFriendshipMentionCues);
    if (friendPhrase || signals.friendshipCueCount >= 2) {
        return {R::friend_, friendPhrase ? 0.92 : 0.80, {"Your own words use a friendship term"}};
    }
    if (signals.familyCueCount >= 2) {
        return {R::family, 0.74, {"Several family-language signals appear in your sent messages"}};
    }
    return {R::unconfirmed, 0.45, {"The local signals are meaningful, but not specific enough to label"}};
}

}  // namespace velmora::relationships
