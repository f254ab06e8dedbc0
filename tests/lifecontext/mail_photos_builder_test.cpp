#include <gtest/gtest.h>

#include "lifecontext/life_context_builder.h"
#include "test_locale.h"

namespace velmora::lifecontext {
namespace {

using namespace builder;
using test::utc;
using Direction = LocalMailContextInteraction::Direction;

TEST(MailSource, GroupsFoldedNamesAndOrdersByWeight) {
    std::vector<LocalMailContextInteraction> in{
        {"Ren\xC3\xA9" " Roy", Direction::received, utc(2026, 1, 5)},
        {"rene roy", Direction::sent, utc(2026, 1, 9)},
        {"B", Direction::received, utc(2026, 1, 1)},
        {"a@b.c", Direction::received, utc(2026, 1, 1)},
        {"Al", Direction::received, utc(2026, 1, 2)},
    };
    const auto source = mailSource(in, utc(2026, 1, 10));
    EXPECT_EQ(source.recordCount, 3);
    EXPECT_EQ(source.summary, "3 recent interactions across 2 named correspondents. Addresses, subjects, bodies, "
                              "attachments, and message IDs are never retained.");
    ASSERT_EQ(source.documents.size(), 2u);
    const auto& rene = source.documents[0];
    EXPECT_EQ(rene.title, "Ren\xC3\xA9 Roy");
    EXPECT_EQ(rene.subtitle, "Two-way correspondence");
    EXPECT_EQ(rene.preview, "1 received \u2022 1 sent \u2022 latest Jan 9, 2026");
    EXPECT_EQ(rene.body, "Correspondent: Ren\xC3\xA9 Roy\nMessages received: 1\nMessages sent: 1\nPattern: Two-way "
                         "correspondence\nFirst observed: Jan 5, 2026\nMost recent: Jan 9, 2026");
    EXPECT_EQ(source.documents[1].subtitle, "One-direction correspondence");
    EXPECT_EQ(mailSource({}, utc(2026, 1, 1)).summary,
              "Mail is connected locally; no recent named correspondence was available.");
    EXPECT_EQ(mailSource({}, utc(2026, 1, 1)).subtitle,
              "Names and interaction counts from your local mail folders\u2014never addresses, subjects, bodies, "
              "attachments, or message IDs.");
}

TEST(MailSource, CountOutranksRecencyAndCapsAt600) {
    std::vector<LocalMailContextInteraction> in;
    for (int i = 0; i < 5; ++i) in.push_back({"Ann", Direction::received, utc(2026, 1, 1)});
    for (int i = 0; i < 5; ++i) in.push_back({"Bea", Direction::sent, utc(2026, 1, 2)});
    EXPECT_EQ(mailSource(in, utc(2026, 1, 3)).documents[0].title, "Bea");
    in.push_back({"Ann", Direction::received, utc(2025, 1, 1)});
    EXPECT_EQ(mailSource(in, utc(2026, 1, 3)).documents[0].title, "Ann");
    std::vector<LocalMailContextInteraction> many;
    for (int i = 0; i < 700; ++i) many.push_back({"Person " + std::to_string(i), Direction::received, utc(2026, 1, 1)});
    const auto capped = mailSource(many, utc(2026, 1, 3));
    EXPECT_EQ(capped.documentCount, 600);
    EXPECT_NE(capped.summary.find("across 700 named"), std::string::npos);
}

TEST(BrowserHistorySource, AggregatesDomains) {
    const std::vector<LocalBrowserHistoryContextVisit> visits{
        {"Example.COM", "Firefox", utc(2026, 1, 1), 2},
        {"example.com", "Chrome", utc(2026, 1, 4), 3},
        {"example.com", "Chrome", utc(2026, 1, 2), 5},
        {"a.org/x", "Chrome", utc(2026, 1, 2), 1},
        {"a.org?q", "Chrome", utc(2026, 1, 2), 1},
        {"", "Chrome", utc(2026, 1, 2), 1},
        {"zero.org", "Chrome", utc(2026, 1, 2), 0},
        {"one.org", "Chrome", utc(2026, 1, 3), 1},
    };
    const auto source = browserHistorySource(visits, utc(2026, 1, 5));
    EXPECT_EQ(source.recordCount, 11);
    EXPECT_EQ(source.summary, "11 recent visits across 2 domains and 2 browsers. Full URLs, page titles, searches, and "
                              "private-window activity are never retained.");
    const auto& example = source.documents[0];
    EXPECT_EQ(example.title, "example.com");
    EXPECT_EQ(example.subtitle, "Chrome + Firefox");
    EXPECT_EQ(example.preview, "10 visits \u2022 latest Jan 4, 2026");
    EXPECT_EQ(example.body, "Domain: example.com\nRecent visits: 10\nBrowsers: Chrome, Firefox\nFirst seen in this "
                            "window: Jan 1, 2026\nMost recent: Jan 4, 2026");
    EXPECT_EQ(example.tags, (std::vector<std::string>{"local", "browser", "web", "rhythm", "example.com", "Chrome", "Firefox"}));
    EXPECT_EQ(source.documents[1].preview, "1 visit \u2022 latest Jan 3, 2026");
    EXPECT_EQ(browserHistorySource({{"one.org", "Chrome", utc(2026, 1, 3), 1}}, utc(2026, 1, 5)).summary,
              "1 recent visits across 1 domain and 1 browser. Full URLs, page titles, searches, and private-window "
              "activity are never retained.");
}

TEST(PhotosSource, MonthDocumentsWithFlagsAndHours) {
    std::vector<LocalPhotoContextAsset> assets{
        {utc(2026, 3, 7, 4, 59), true, true, false, false, false},   // Saturday, evening
        {utc(2026, 3, 9, 5, 0), false, false, true, true, true},     // Monday
        {utc(2026, 3, 10, 17, 59), false, false, false, false, false},
        {utc(2026, 3, 11, 18, 0), false, false, false, false, false},
        {utc(2026, 2, 1, 12), false, false, false, false, false},
        {std::nullopt, true, false, false, false, false},
    };
    const auto source = photosSource(assets, utc(2026, 3, 12));
    EXPECT_EQ(source.id, "local-photos");
    EXPECT_EQ(source.provider, records::ConnectionProvider::photos);
    EXPECT_EQ(source.recordCount, 6);
    EXPECT_EQ(source.summary, "6 recent image records across 2 months, including 2 favorites and 1 screenshots. Only "
                              "aggregate rhythm is retained locally.");
    ASSERT_EQ(source.documents.size(), 2u);
    const auto& march = source.documents[0];
    EXPECT_EQ(march.id, "local-photos-month-2026-03");
    EXPECT_EQ(march.title, "Photo rhythm \u2022 March 2026");
    EXPECT_EQ(march.subtitle, "4 images");
    EXPECT_EQ(march.preview, "1 favorites \u2022 1 screenshots \u2022 1 on weekends");
    EXPECT_EQ(march.body, "Month: March 2026\nImages captured or saved: 4\nFavorites: 1\nScreenshots: 1\nLive photos: 1\n"
                          "Portrait photos: 1\nPanoramas: 1\nWeekend images: 1\nEvening or overnight images: 2");
    EXPECT_EQ(march.updatedAt, utc(2026, 3, 1));
    EXPECT_EQ(source.documents[1].subtitle, "1 images");
    const auto undated = photosSource({{std::nullopt, false, true, false, false, false}}, utc(2026, 1, 1));
    EXPECT_EQ(undated.summary, "1 recent image records across 0 months, including 0 favorites and 1 screenshots. Only "
                               "aggregate rhythm is retained locally.");
    EXPECT_EQ(photosSource({}, utc(2026, 1, 1)).summary, "Photos are connected locally; no image metadata was available.");
    std::vector<LocalPhotoContextAsset> spread;
    for (int m = 0; m < 24; ++m) spread.push_back({utc(2024 + m / 12, 1 + m % 12, 15), false, false, false, false, false});
    EXPECT_EQ(photosSource(spread, utc(2026, 1, 1)).documentCount, 18);
}

}  // namespace
}  // namespace velmora::lifecontext
