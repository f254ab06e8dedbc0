#pragma once
#include <optional>
#include <string>
#include <vector>

#include "assistant/prompt_builder.h"

// A hand-built snapshot, a few vault documents and world-model cards, and a short history,
// shared by the pipeline tests and the golden outputs.
namespace velmora::assistant::fixtures {

// A solo thread known only by its recap, as the personalization snapshot reads it.
inline RecentSoloThread soloThreadWithRecap(std::string recap) {
    RecentSoloThread thread;
    thread.recap = std::move(recap);
    return thread;
}

inline PersonalizationSnapshot maraSnapshot() {
    PersonalizationSnapshot s;
    s.user.id = "user-mara";
    UserProfile profile;
    profile.name = "Mara";
    profile.occupation = " nurse ";
    profile.relationshipTerm = std::vector{RelationshipTerm::longTerm, RelationshipTerm::shortTerm};
    s.user.profile = profile;
    s.headline = "Mara works in nurse. Strong signals include Warmth, Curiosity, Wit, and Patience.";
    s.contextBundle.profileSummary = s.headline;
    s.contextBundle.profileFacts = {{"occupation", "Occupation", "nurse"},
                                    {"goals", "Relationship goals", "long-term connection, lighter connection"}};
    s.contextBundle.standoutTraits = {{"t1", "Warmth", 0.91, std::string("Personality")},
                                      {"t2", "Curiosity", 0.84, std::nullopt}};
    s.contextBundle.memories = {{"memory-0", "Mara tends her balcony garden every Sunday."}};
    s.contextBundle.recaps = {{"recent-solo-thread", "Recent Velmora recap", "We talked about the night shifts."}};
    s.traitHighlights = {"Warmth", "Curiosity", "Wit", "Patience", "Stubbornness", "Night owl", "Loyalty"};
    s.memoryHighlights = {"Mara tends her balcony garden every Sunday.", "Her sister Ines moved to Lisbon in spring.",
                          "She is training for a 10k in October."};
    s.connectedSources = {"Google Calendar", "ChatGPT"};
    s.lifeThreads = {"Night shifts", "Half marathon training", "Balcony garden"};
    s.chatGPTTopics = {"Sleep schedules", "Garden planning"};
    s.chatGPTCustomInstructions = "Be direct and skip the pep talk.";
    s.hasChatGPTConnection = true;
    s.totalTraitCount = 7;
    s.recentSoloThread = soloThreadWithRecap("We talked about the night shifts and feeling tired.");
    return s;
}

inline LocalDataVaultDocument document(std::string id, std::string sourceID, LocalDataVaultSourceKind kind,
                                       std::string sourceTitle, std::string title, std::string body) {
    LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = std::move(sourceID);
    d.sourceKind = kind;
    d.sourceTitle = std::move(sourceTitle);
    d.title = std::move(title);
    d.preview = d.title + " preview";
    d.body = std::move(body);
    return d;
}

// World-model cards first, as the controller orders them, then people and vault matches.
inline std::vector<LocalDataVaultDocument> maraDocuments() {
    using K = LocalDataVaultSourceKind;
    return {
        document("world-belief-b1", std::string(kWorldModelSourceID), K::tolvaRead, "Personal world model",
                 "Sleep is harder after night shifts",
                 "TOLVA INFERRED (62%): Mara sleeps badly after a run of night shifts.\nUNCERTAINTIES: two weeks "
                 "of evidence only."),
        document("world-episode-e1", std::string(kWorldModelSourceID), K::tolvaRead, "Personal world model",
                 "Training for the October 10k", "USER-STATED: training three mornings a week."),
        document("relationship-people-ines", "relationship-people", K::relationshipReplay, "People", "Ines",
                 "User-confirmed person: Ines. Sister; lives in Lisbon."),
        document("local-life-calendar-1", "local-life-calendar", K::calendar, "Calendar rhythm", "Night shift block",
                 "Three night shifts, Tuesday to Thursday."),
        document("local-life-contacts-7", "local-life-contacts", K::contacts, "People", "Ines Duarte",
                 "Nickname: Nessa."),
    };
}

inline std::vector<ChatBubble> maraHistory() {
    auto bubble = [](BubbleRole role, std::string text) {
        ChatBubble b;
        b.role = role;
        b.text = std::move(text);
        return b;
    };
    return {bubble(BubbleRole::user, "I've been working nights again"),
            bubble(BubbleRole::assistant, "That sounds draining."),
            bubble(BubbleRole::user, "and I can't sleep during the day")};
}

inline LocalModelDescriptor tinyModel() {
    LocalModelDescriptor m;
    m.id = "tiny-q4";
    m.displayName = "Tiny 1B";
    m.tagline = "fast";
    m.fileName = "tiny-1b-q4-ekv8192.gguf";
    return m;
}

}  // namespace velmora::assistant::fixtures
