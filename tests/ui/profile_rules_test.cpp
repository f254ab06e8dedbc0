#include <gtest/gtest.h>

#include "ui/profile/profile_rules.h"

namespace velmora::ui::profile::rules {
namespace {

TEST(ProfileRules, HeaderChipsShowWhatThereIs) {
    EXPECT_EQ(headerChips(0, 0, false, 0), QStringList{"0 apps linked"});
    EXPECT_EQ(headerChips(1, 3, true, 1), (QStringList{"1 apps linked", "3 memory highlights", "1 local docs"}));
    EXPECT_EQ(headerChips(2, 0, true, 0), (QStringList{"2 apps linked", "0 local docs"}));
    EXPECT_EQ(dataToolsSubtitle(false), "Open the setup layer only when you need it");
    EXPECT_EQ(dataToolsSubtitle(true), "Hide the setup layer");
}

TEST(ProfileRules, ImportCardsFollowWhetherTheExportIsIn) {
    const struct {
        bool discord, imported;
        QStringList chips;
        const char* button;
    } cases[] = {
        {false, false, {"Not imported", "No Velmora upload", "Local model only"}, "Find my ChatGPT export"},
        {false, true, {"Stored locally", "No Velmora upload", "Local model only"}, "Find a newer ChatGPT export"},
        {true, false, {"Ready to find", "Your sent words only", "No Velmora upload"}, "Find my Discord export"},
        {true, true, {"Stored locally", "Your sent words only", "No Velmora upload"}, "Update Discord history"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(cardChips(c.discord, c.imported), c.chips);
        EXPECT_EQ(cardButtonTitle(c.discord, c.imported), c.button);
    }
    EXPECT_EQ(cardTitle(false), "Private ChatGPT upload");
    EXPECT_EQ(cardTitle(true), "Private Discord history");
}

TEST(ProfileRules, FinderSheetRowsAndFilters) {
    const struct {
        bool discord;
        const char *kind, *label, *symbol;
    } kinds[] = {
        {false, "archive", "ChatGPT archive", "archivebox.fill"},
        {false, "conversationsJSON", "ChatGPT conversations", "doc.text.fill"},
        {false, "textExport", "ChatGPT text export", "doc.text.fill"},
        {true, "archive", "Discord data package", "archivebox.fill"},
        {true, "extractedFolder", "Extracted Discord package", "folder.fill"},
    };
    for (const auto& k : kinds) {
        EXPECT_EQ(candidateKindLabel(k.discord, k.kind), k.label);
        EXPECT_EQ(candidateSymbol(k.discord, k.kind), k.symbol);
    }

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime when(QDate(2026, 12, 15), QTime(9, 41), utc);
    const struct {
        bool discord;
        std::int64_t size;
        QDateTime at;
        QString line;
    } metadata[] = {
        {false, 1'400'000, when, QStringLiteral("1.4 MB \u2022 Dec 15, 2026, 9:41\u202fAM")},
        {false, 1'400'000, QDateTime(), "1.4 MB"},
        {false, 0, QDateTime(), "0 KB"},
        {true, 0, when, QStringLiteral("Dec 15, 2026, 9:41\u202fAM")},
        {true, 0, QDateTime(), ""},
        {true, 2'000'000, QDateTime(), "2.0 MB"},
    };
    for (const auto& m : metadata) {
        QString line = candidateMetadata(m.discord, m.size, m.at, english, utc);
        line.replace(QChar(' '), QChar(0x202f), Qt::CaseSensitive);  // ICU versions differ on the space before AM
        QString expected = m.line;
        expected.replace(QChar(' '), QChar(0x202f));
        EXPECT_EQ(line, expected) << m.line.toStdString();
    }

    EXPECT_EQ(sheetNameFilters(true), QStringList{"ZIP archives (*.zip *.ZIP)"});
    EXPECT_TRUE(sheetNameFilters(false).front().contains("*.json"));
    EXPECT_TRUE(sheetNameFilters(false).front().contains("*.markdown"));
    EXPECT_FALSE(showsErrorText(" \n\t"));
    EXPECT_TRUE(showsErrorText(" failed "));
    EXPECT_TRUE(canScan(false, false));
    EXPECT_FALSE(canScan(true, false));
    EXPECT_FALSE(canScan(false, true));
    EXPECT_FALSE(canImportRow(true, false));
}

TEST(ProfileRules, SourceCards) {
    EXPECT_EQ(moreDocumentsLine(4), "");
    EXPECT_EQ(moreDocumentsLine(5), "+ 1 more docs in this source");
    EXPECT_EQ(moreDocumentsLine(40), "+ 36 more docs in this source");
}

}  // namespace
}  // namespace velmora::ui::profile::rules
