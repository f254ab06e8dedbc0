// The connected sources card's style table, location badges, count line and grid columns.
#include <gtest/gtest.h>

#include "profile/connected_sources_rules.h"

namespace velmora::ui::profile::rules {
namespace {

TEST(ConnectedSourcesRules, StyleTableLooksUpTheTrimmedLowerCasedName) {
    struct Case {
        QString name, symbol, monogram, background, foreground;
    };
    const std::vector<Case> cases{
        {" youtube", "play.fill", "", "#e829", "white"},
        {"Twitter", "", "X", "ink", "white"},
        {"Pinterest", "", "P", "#c7", "white"},
        {"Google Calendar", "calendar", "", "#2e", "white"},
        {"Calendar", "square.grid.2x2.fill", "", "secondary", "ink"},  // not "google calendar"
        {"ChatGPT", "sparkles", "", "#1c8a", "white"},
        {"Tazel calls", "square.grid.2x2.fill", "", "secondary", "ink"},
    };
    for (const auto& c : cases) {
        const QVariantMap style = connectedSourceStyle(c.name);
        EXPECT_EQ(style.value("title").toString(), c.name);
        EXPECT_EQ(style.value("symbolName").toString(), c.symbol) << c.name.toStdString();
        EXPECT_EQ(style.value("monogram").toString(), c.monogram) << c.name.toStdString();
        EXPECT_TRUE(style.value("iconBackground").toString().startsWith(c.background)) << c.name.toStdString();
        EXPECT_EQ(style.value("iconForeground").toString(), c.foreground) << c.name.toStdString();
    }
    // A tile follows its provider's icon and keeps its own title.
    const QVariantMap tile = unifiedTileStyle({{"title", "My clips"}, {"provider", "YouTube"}});
    EXPECT_EQ(tile.value("title"), "My clips");
    EXPECT_EQ(tile.value("symbolName"), "play.fill");
    EXPECT_EQ(unifiedTileStyle({{"title", "Photos"}, {"provider", ""}}).value("symbolName"), "photo.on.rectangle.angled");
}

TEST(ConnectedSourcesRules, AVaultSourcesIconFollowsItsKindProviderOrTitle) {
    const QVariantMap read = vaultSourceStyle("tolvaRead", "ChatGPT", "Tolva's read");
    EXPECT_EQ(read.value("monogram"), "T");
    EXPECT_EQ(read.value("symbolName"), "");
    EXPECT_EQ(read.value("iconBackground"), "accentSoftTile");
    EXPECT_EQ(read.value("iconForeground"), "accent");
    EXPECT_EQ(vaultSourceStyle("conversations", "ChatGPT", "My export").value("symbolName"), "sparkles");
    EXPECT_EQ(vaultSourceStyle("calendar", "", "Google Calendar").value("symbolName"), "calendar");
    EXPECT_EQ(vaultSourceStyle("calendar", "", "Calendar rhythm").value("symbolName"), "square.grid.2x2.fill");
}

TEST(ConnectedSourcesRules, CountsBadgesAndColumns) {
    EXPECT_EQ(documentCountText(0), QString());
    EXPECT_EQ(documentCountText(1), "1 local doc");
    EXPECT_EQ(documentCountText(2), "2 local docs");
    EXPECT_EQ(sourceLocationBadge("onThisDevice").value("label"), "On this computer");
    EXPECT_EQ(sourceLocationBadge("onThisDevice").value("symbol"), "laptopcomputer");
    EXPECT_EQ(sourceLocationBadge("velmoraCloud").value("label"), "Velmora cloud");
    EXPECT_EQ(adaptiveColumns(1000, 176, 12), 5);
    EXPECT_EQ(adaptiveColumns(363, 176, 12), 1);
    EXPECT_EQ(adaptiveColumns(364, 176, 12), 2);
    EXPECT_EQ(adaptiveColumns(0, 176, 12), 1);
    EXPECT_TRUE(makerWebSite().startsWith("https://"));
}

}  // namespace
}  // namespace velmora::ui::profile::rules
