#include <gtest/gtest.h>

#include "lifecontext/life_context_builder.h"
#include "test_locale.h"

namespace velmora::lifecontext {
namespace {

using namespace builder;
using test::utc;

TEST(ContactsSource, BuildsPersonDocuments) {
    const std::vector<LocalContactContextPerson> people{
        {"p2", "  zed Ark", "Zeddy", "Acme", {"sister: Ann", "  "}, 2, 29},
        {"p1", "Ann Lee", "ann lee", "Acme", {}, 13, 1},
        {"p3", "   ", std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt},
        {"p4", "Bo", std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt},
    };
    const auto source = contactsSource(people, utc(2026, 1, 1));
    EXPECT_EQ(source.summary, "3 people available to local Tolva; 1 includes relationship labels. Phone numbers, emails, "
                              "addresses, and notes are never retained.");
    ASSERT_EQ(source.documents.size(), 3u);
    // Leading spaces sort by the untrimmed text.
    EXPECT_EQ(source.documents[0].title, "zed Ark");
    EXPECT_EQ(source.documents[0].subtitle, "Zeddy");
    EXPECT_EQ(source.documents[0].preview, "Name: zed Ark \u2022 Also known as: Zeddy");
    EXPECT_EQ(source.documents[0].body, "Name: zed Ark\nAlso known as: Zeddy\nOrganization: Acme\n"
                                        "Relationship labels: sister: Ann\nBirthday: February 29 (month and day only)");
    EXPECT_EQ(source.documents[0].tags,
              (std::vector<std::string>{"local", "contact", "person", "zed Ark", "Zeddy", "sister: Ann", "  "}));
    EXPECT_EQ(source.documents[1].title, "Ann Lee");
    EXPECT_EQ(source.documents[1].subtitle, "Acme");
    EXPECT_EQ(source.documents[1].body, "Name: Ann Lee\nOrganization: Acme");
    EXPECT_EQ(source.documents[2].body, "Name: Bo");
    EXPECT_EQ(source.documents[2].subtitle, std::nullopt);
    EXPECT_EQ(source.documents[2].tags, (std::vector<std::string>{"local", "contact", "person", "Bo"}));
    EXPECT_EQ(contactsSource({people[3]}, utc(2026, 1, 1)).summary,
              "1 person available to local Tolva; 0 include relationship labels. Phone numbers, emails, addresses, and "
              "notes are never retained.");
    EXPECT_EQ(birthdayLabel(4, 5), "April 5");
    EXPECT_EQ(birthdayLabel(std::nullopt, 5), std::nullopt);
    EXPECT_EQ(birthdayLabel(1, 0), std::nullopt);
}

TEST(ContactsSource, CapsDocumentsButCountsEveryone) {
    std::vector<LocalContactContextPerson> people;
    for (int i = 0; i < 4500; ++i) people.push_back({std::to_string(i), "Name " + std::to_string(10000 + i), {}, {}, {}, {}, {}});
    const auto source = contactsSource(people, utc(2026, 1, 1));
    EXPECT_EQ(source.recordCount, 4500);
    EXPECT_EQ(source.documentCount, 4000);
    EXPECT_EQ(source.documents.back().title, "Name 13999");
    EXPECT_EQ(contactsSource({}, utc(2026, 1, 1)).summary, "Contacts are connected locally; no named contacts were available.");
}

TEST(ActivitySource, GroupsDaysAndApps) {
    const std::vector<LocalActivityContextEntry> entries{
        {"2026-01-02", "Editor", std::string("org.editor"), 600},
        {"2026-01-02", "Editor Beta", std::string("org.editor"), 60},
        {"2026-01-02", "Terminal", std::nullopt, 29.9},
        {"2026-01-02", "Terminal", std::nullopt, 30},
        {"2026-01-02", "Terminal", std::string("Terminal2"), 120},
        {"2026-01-01", "  ", std::nullopt, 500},
        {"2026/01/01", "Mail", std::nullopt, 3600},
    };
    const auto source = activitySource(entries, utc(2026, 1, 3));
    EXPECT_EQ(source.recordCount, 5);
    EXPECT_EQ(source.summary, "1h 14m observed across 4 apps over 2 days. No URLs, window titles, keystrokes, or "
                              "screenshots are collected.");
    ASSERT_EQ(source.documents.size(), 2u);
    // "2026/01/01" sorts above "2026-01-02" as text.
    const auto& day = source.documents[1];
    EXPECT_EQ(day.id, "local-life-activity-2026-01-02");
    EXPECT_EQ(day.title, "Activity rhythm \u2022 2026-01-02");
    EXPECT_EQ(day.subtitle, "14m");
    EXPECT_EQ(day.body, "Day: 2026-01-02\nObserved app time: 14m\nApp-name totals:\nEditor: 11m\nTerminal: 2m\nTerminal: 1m");
    EXPECT_EQ(day.preview, "Editor: 11m \u2022 Terminal: 2m \u2022 Terminal: 1m");
    EXPECT_EQ(day.updatedAt, utc(2026, 1, 2));
    EXPECT_EQ(source.documents[0].title, "Activity rhythm \u2022 2026/01/01");
    EXPECT_EQ(source.documents[0].updatedAt, std::nullopt);
    EXPECT_EQ(activitySource({{"2026-01-01", "A", std::nullopt, 10}}, utc(2026, 1, 1)).summary,
              "Activity Rhythm is on. Tolva will learn app-name duration patterns while Velmora Local is running.");
}

TEST(ActivitySource, KeepsThirtyOneNewestDaysAndEightApps) {
    std::vector<LocalActivityContextEntry> entries;
    for (int d = 1; d <= 40; ++d) {
        char key[16];
        std::snprintf(key, sizeof key, "2026-%02d-%02d", d <= 28 ? 1 : 2, d <= 28 ? d : d - 28);
        entries.push_back({key, "App" + std::to_string(d), std::nullopt, 60});
    }
    for (int a = 0; a < 12; ++a) entries.push_back({"2026-03-01", "Many" + std::to_string(a), std::nullopt, 60.0 * (a + 1)});
    const auto source = activitySource(entries, utc(2026, 3, 2));
    EXPECT_EQ(source.documentCount, 31);
    EXPECT_EQ(source.summary, "1h 58m observed across 52 apps over 41 days. No URLs, window titles, keystrokes, or "
                              "screenshots are collected.");
    const auto& busy = source.documents[0];
    EXPECT_EQ(busy.tags.size(), 12u);
    EXPECT_EQ(busy.subtitle, "1h 18m");
    EXPECT_EQ(busy.preview, "Many11: 12m \u2022 Many10: 11m \u2022 Many9: 10m");
}

}  // namespace
}  // namespace velmora::lifecontext
