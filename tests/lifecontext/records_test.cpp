#include <gtest/gtest.h>

#include "lifecontext/life_context_records.h"

namespace velmora::lifecontext {
namespace {

TEST(LifeContextRecords, SourcesHaveTheirIdsTitlesAndKinds) {
    EXPECT_FALSE(lifeContextSourceFromRawValue("Calendar"));
    EXPECT_EQ(lifeContextSourceFromRawValue("browserHistory"), LocalLifeContextSource::browserHistory);
    EXPECT_EQ(vaultSourceID(LocalLifeContextSource::browserHistory), "local-life-browserHistory");
    EXPECT_EQ(vaultSourceID(LocalLifeContextSource::photos), "local-photos");
    EXPECT_EQ(vaultSourceKind(LocalLifeContextSource::photos), vault::LocalDataVaultSourceKind::connectedApp);
    EXPECT_EQ(title(LocalLifeContextSource::reminders), "Plans & reminders");
    for (const auto source : kAllLifeContextSources)
        EXPECT_EQ(lifeContextSourceFromRawValue(rawValue(source)), source);
}

TEST(LifeContextRecords, AccessStatesCompareByCaseAndMessage) {
    EXPECT_NE(LocalLifeContextAccessState::unavailable("a"), LocalLifeContextAccessState::unavailable("b"));
    EXPECT_NE(LocalLifeContextAccessState::unavailable(""), LocalLifeContextAccessState::notConnected());
    EXPECT_EQ(LocalLifeContextAccessState::denied(), LocalLifeContextAccessState::denied());
}

TEST(LifeContextRecords, ActivityEntryCodingKeepsAnAbsentIdentifierAbsent) {
    const LocalActivityContextEntry entry{"2026-01-02", "Editor", std::nullopt, 42.5};
    const auto json = encode(entry);
    EXPECT_EQ(json.dump(), R"({"dayKey":"2026-01-02","appName":"Editor","duration":42.5})");
    EXPECT_EQ(decodeActivityEntry(json, ""), entry);
    // An integer duration reads as a double.
    const auto integral = records::Json::parse(R"({"dayKey":"d","appName":"a","bundleIdentifier":"x","duration":30})");
    EXPECT_EQ(decodeActivityEntry(integral, "").duration, 30.0);
    for (const char* bad : {R"({"dayKey":"d","appName":"a"})", R"({"dayKey":"d","appName":"a","duration":"30"})",
                            R"({"appName":"a","duration":1})"})
        EXPECT_THROW(decodeActivityEntry(records::Json::parse(bad), ""), records::DecodingError) << bad;
}

TEST(LifeContextRecords, MailDirectionsAndMemberwiseEquality) {
    EXPECT_FALSE(mailDirectionFromRawValue("Received"));
    EXPECT_EQ(mailDirectionFromRawValue("sent"), LocalMailContextInteraction::Direction::sent);
    LocalCalendarContextEvent a{"1", "t", "c", {}, {}, false}, b = a;
    b.isAllDay = true;
    EXPECT_NE(a, b);
    LocalContactContextPerson p{"1", "n", {}, {}, {"a", "b"}, {}, {}}, q = p;
    q.relationships = {"b", "a"};
    EXPECT_NE(p, q);
}

}  // namespace
}  // namespace velmora::lifecontext
