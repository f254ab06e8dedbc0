// The Messages companion's rules as tables: bands, the role table, the texts that count, the
// enablement of saving and of the people map, initials and the approved notes of a person.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/messages/messages_rules.h"
#include "view_harness.h"

namespace velmora::ui::messages::rules {
namespace {

TEST(MessagesRules, BandsTakeTheirLowerBoundInclusive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char* confidence;
        const char* importance;
        const char* suggestion;
    };
    const std::vector<Case> cases{
        {0.0, "Worth noticing", "Part of your constellation", "Needs your read"},
        {0.57, "Worth noticing", "Part of your constellation", "Needs your read"},
        {0.58, "Worth noticing", "Meaningful connection", "Needs your read"},
        {0.6799, "Worth noticing", "Meaningful connection", "Needs your read"},
        {0.68, "Clear signal", "Meaningful connection", "Needs your read"},
        {0.7, "Clear signal", "Meaningful connection", "Possible fit"},
        {0.78, "Clear signal", "Inner-circle signal", "Possible fit"},
        {0.82, "Strong pattern", "Inner-circle signal", "Possible fit"},
        {0.88, "Strong pattern", "Inner-circle signal", "Strong suggestion"},
        {1.0, "Strong pattern", "Inner-circle signal", "Strong suggestion"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(confidenceBand(c.value), c.confidence) << c.value;
        EXPECT_EQ(importanceLabel(c.value), c.importance) << c.value;
        EXPECT_EQ(suggestionBand(c.value), c.suggestion) << c.value;
    }
    EXPECT_EQ(confidenceBand(nan), "Worth noticing");
    // "signals" and "sent messages" for every count, one included.
    EXPECT_EQ(evidenceLine(0.9, 1), "Strong pattern \u2022 1 signals");
    EXPECT_EQ(reviewSubtitle(1, "Mar 8 \u2013 9, 2023"), "1 sent messages \u2022 Mar 8 \u2013 9, 2023");
}

TEST(MessagesRules, RolesComeInReviewOrderWithTheirTitlesLabelsAndSymbols) {
    EXPECT_EQ(reviewChoices(), (QStringList{"pastRomantic", "currentRomantic", "family", "friend", "coworker", "other",
                                            "unconfirmed"}));
    struct Case {
        const char* role;
        const char* title;
        const char* label;
        const char* symbol;
    };
    const std::vector<Case> cases{
        {"pastRomantic", "Past relationship", "Ex", "heart.slash.fill"},
        {"currentRomantic", "Current love / dating", "Romantic", "heart.fill"},
        {"family", "Family", "Family", "house.and.flag.fill"},
        {"friend", "Friend", "Friend", "person.2.fill"},
        {"coworker", "Coworker", "Coworker", "briefcase.fill"},
        {"other", "Someone else", "Other", "circle.hexagongrid.fill"},
        {"unconfirmed", "Not sure yet", "Not sure", "questionmark.circle.fill"},
        {"nonsense", "Not sure yet", "Not sure", "questionmark.circle.fill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roleTitle(c.role), c.title);
        EXPECT_EQ(roleShortLabel(c.role), c.label);
        EXPECT_EQ(roleSymbol(c.role), c.symbol);
    }
    const QStringList kinds{"care", "planning", "affection", "repair", "play", "depth", "momentum"};
    const QStringList symbols{"heart.fill", "calendar.badge.clock", "heart.text.square.fill", "arrow.triangle.2.circlepath",
                              "face.smiling.fill", "text.alignleft", "sparkles"};
    for (qsizetype i = 0; i < kinds.size(); ++i) EXPECT_EQ(insightKindSymbol(kinds[i]), symbols[i]);
}

TEST(MessagesRules, CandidateLinesFollowTheSuggestionContextAndInsights) {
    // Only equality of the two roles decides.
    EXPECT_EQ(suggestionLine("friend", "friend", 0.9, {"Plans together", "Inside jokes"}),
              "Tolva suggestion \u2022 Strong suggestion \u2022 Plans together");
    EXPECT_EQ(suggestionLine("friend", "friend", 0.95, {}), "Tolva suggestion \u2022 Strong suggestion \u2022 Needs your read");
    EXPECT_EQ(suggestionLine("family", "friend", 0.9, {"x"}), "Relationship label changed by you");

    EXPECT_EQ(localContextLine(0, {"Notes"}), "");
    EXPECT_EQ(localContextLine(1, {"Notes"}), "Also appears in Notes \u2022 1 local context match");
    EXPECT_EQ(localContextLine(2, {"Notes", "Mail"}), "Also appears in Notes, Mail \u2022 2 local context matches");

    QVariantList insights;
    for (const char* title : {"One", "Two", "Three", "Four", "Five"}) insights << QVariantMap{{"title", title}};
    EXPECT_EQ(insightTitlesLine(insights), "One \u2022 Two \u2022 Three");
    EXPECT_EQ(insightTitlesLine({}), "");

    EXPECT_EQ(batchHeaderLine(1), "1 familiar one-to-one thread are ready. Tolva suggested how each person fits; you make "
                                  "the final call.");
    EXPECT_TRUE(batchHeaderLine(0).startsWith("0 familiar one-to-one threads are ready."));
    EXPECT_TRUE(batchHeaderLine(2).startsWith("2 familiar one-to-one threads are ready."));
}

TEST(MessagesRules, NamesInitialsAndTheBridge) {
    struct Case {
        const char* name;
        bool usable;
        const char* initials;
        const char* bridge;
    };
    const std::vector<Case> cases{
        {"Juno Hale", true, "JH", "Juno Hale"},
        {"juno", true, "J", "juno"},
        {"Hale, Juno Maria", true, "HJ", "Hale, Juno Maria"},
        {"  Juno \t  Hale  ", true, "JH", "Juno \t  Hale"},
        {" J ", false, "J", "J"},
        {"Jo", true, "J", "Jo"},
        {"", false, "?", "Name them"},
        {" , , ", true, "?", ", ,"},
        {"+12025550143", true, "+", "+12025550143"},
        {"\u00dfandra Lee", true, "SSL", "\u00dfandra Lee"},
        {"\n\t", false, "?", "Name them"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUsableName(QString::fromUtf8(c.name)), c.usable) << c.name;
        EXPECT_EQ(initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
        EXPECT_EQ(bridgeDisplayName(QString::fromUtf8(c.name)), QString::fromUtf8(c.bridge)) << c.name;
    }
    EXPECT_EQ(bridgePhotosTitle(0), "Choose Photos");
    EXPECT_EQ(bridgePhotosTitle(3), "Photos 3");
    EXPECT_EQ(bridgeAccessibleName(3, " Maya "), "Tolva chat, Messages, and 3 chosen Photos linked for Maya");
    EXPECT_EQ(photoBlockTitle(0), "Add a few photos that feel like them");
    EXPECT_EQ(photoBlockTitle(1), "1 private Photo connected");
    EXPECT_EQ(photoBlockTitle(2), "2 private Photos connected");
}

TEST(MessagesRules, ButtonsAndListTexts) {
    EXPECT_EQ(conversationCountLine(642, 1284), "642 sent \u2022 1284 total");
    EXPECT_EQ(connectPersonTitle(true), "Update this person");
    EXPECT_EQ(connectPersonTitle(false), "Connect this person");
    EXPECT_EQ(peopleMapButtonTitle(false, false), "Build my people map");
    EXPECT_EQ(peopleMapButtonTitle(true, true), "Building your people map\u2026");
    EXPECT_EQ(peopleMapButtonTitle(false, true), "Refresh my people map");
    struct Case {
        bool analyzing;
        int analyzable;
        bool contacts;
        bool saved;
        bool enabled;
    };
    const std::vector<Case> cases{
        {false, 1, true, false, true},  {false, 1, false, true, true},  {false, 1, false, false, false},
        {true, 1, true, true, false},   {false, 0, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(peopleMapButtonEnabled(c.analyzing, c.analyzable, c.contacts, c.saved), c.enabled)
            << c.analyzing << c.analyzable << c.contacts << c.saved;
    }
    EXPECT_EQ(analysisProgressText(0, 0), "");
    EXPECT_EQ(analysisProgressText(3, 24), "Read 3 of 24 conversations");
    EXPECT_EQ(analysisProgressText(30, 24), "Read 24 of 24 conversations");
    const QDateTime date(QDate(2023, 3, 8), QTime(20, 26, 40), QTimeZone::utc());
    EXPECT_EQ(abbreviatedDate(date, "en_US", QTimeZone::utc()), "Mar 8, 2023");
    EXPECT_EQ(abbreviatedDate(date, "en_US", QTimeZone("Asia/Tokyo")), "Mar 9, 2023");
    EXPECT_EQ(abbreviatedDate(QDateTime(), "en_US", QTimeZone::utc()), "");
}

// A copy of an old database: the chosen window holds none of a thread's messages, so the picker
// offers the narrowest one that holds its last message.
TEST(MessagesRules, TheWindowHoldingALastMessage) {
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    const struct {
        QDateTime last;
        const char* chosen;
        const char* offered;
    } cases[] = {
        {now.addDays(-10), "ninetyDays", ""},
        {now.addDays(-100), "ninetyDays", "oneYear"},
        {now.addDays(-100), "oneYear", ""},
        {QDateTime(QDate(2017, 3, 12), QTime(9, 0), QTimeZone::utc()), "ninetyDays", "allTime"},
        {QDateTime(QDate(2017, 3, 12), QTime(9, 0), QTimeZone::utc()), "oneYear", "allTime"},
        {QDateTime(QDate(2017, 3, 12), QTime(9, 0), QTimeZone::utc()), "allTime", ""},
        {QDateTime(), "oneYear", ""},  // no last message date: nothing to say
        {now.addDays(-400), "sometime", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowHoldingLastMessage(c.last, c.chosen, now), c.offered) << c.last.toString().toStdString() << " " << c.chosen;
    }
    EXPECT_EQ(windowHint(QDateTime(QDate(2017, 3, 12), QTime(9, 0), QTimeZone::utc()), "en_US", QTimeZone::utc()),
              "Nothing in this range: this thread's last message is from Mar 12, 2017.");
    EXPECT_EQ(useWindowTitle("allTime"), "Use All time");
    EXPECT_EQ(useWindowTitle("oneYear"), "Use 1 year");
    EXPECT_EQ(useWindowTitle(""), "");
}

TEST(MessagesRules, SavedPeopleTexts) {
    EXPECT_EQ(savedHeaderLine(1, "No people."), "1 names Tolva has heard \u2022 No people.");
    EXPECT_EQ(connectionSummary("friend", {}, 0), "Friend \u2022 Tolva chat + Messages");
    EXPECT_EQ(connectionSummary("other", {"Jo", "J"}, 1), "Someone else \u2022 Also Jo, J \u2022 Tolva chat + Messages \u2022 1 Photo");
    EXPECT_EQ(connectionSummary("family", {}, 2), "Family \u2022 Tolva chat + Messages \u2022 2 Photos");
    EXPECT_EQ(mentionLine(1), "1 moment in your private Tolva chat \u2022 not connected yet");
    EXPECT_EQ(mentionLine(2), "2 moments in your private Tolva chat \u2022 not connected yet");
    EXPECT_EQ(forgetTitle("Maya"), "Forget Maya?");
    EXPECT_EQ(forgetTitle(""), "Forget this person?");
    EXPECT_EQ(visionCaption(QVariantMap{{"compactDisplayName", "Gemma 4 E2B"}}), "Gemma 4 E2B \u2022 no upload");
    EXPECT_EQ(visionCaption(QVariant()), "Vision model \u2022 no upload");
}

TEST(MessagesRules, PersonNotesMatchTheWholeTagAndStopAtFour) {
    QVariantList documents;
    const auto note = [](const QString& id, const QStringList& tags) {
        return QVariantMap{{"id", id}, {"tags", tags}, {"preview", "note " + id}};
    };
    documents << note("a", {"person-id-7"}) << note("b", {"person-id-71"}) << note("c", {"x", "person-id-7"});
    for (const char* id : {"d", "e", "f"}) documents << note(id, {"person-id-7"});
    const QVariantMap source{{"documents", documents}};
    QStringList ids;
    for (const auto& n : personNotes(source, "7")) ids << n.toMap().value("id").toString();
    EXPECT_EQ(ids, (QStringList{"a", "c", "d", "e"}));
    EXPECT_TRUE(personNotes(source, "8").isEmpty());
    EXPECT_TRUE(personNotes(QVariant(), "7").isEmpty());
}

}  // namespace
}  // namespace velmora::ui::messages::rules
