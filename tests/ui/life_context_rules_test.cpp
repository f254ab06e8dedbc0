// The life context card's rows: texts, status, actions and which buttons may be pressed.
#include <gtest/gtest.h>

#include "profile/life_context_rules.h"

namespace velmora::ui::profile::rules {
namespace {

QVariantMap state(const char* kind, const char* reason = "") { return {{"kind", kind}, {"reason", reason}}; }

QVariantMap rowOf(const QVariantList& rows, const QString& id) {
    for (const auto& row : rows)
        if (row.toMap().value("id") == id) return row.toMap();
    return {};
}

TEST(LifeContextRules, EachStateGivesItsStatusActionAndTexts) {
    struct Case {
        const char* source;
        QVariantMap access;  // empty: no entry published
        QString summary;     // stored vault source's summary, or none
        QString status, mainLabel, mainAction, description, reason, hint;
        bool mainEnabled, showsDisconnect;
    };
    const QString calendarText = "Event titles and times\u2014never attendees, notes, locations, or meeting links.";
    const std::vector<Case> cases{
        {"calendar", {}, {}, "Not connected", "Connect", "connect", calendarText, "", "", true, false},
        {"calendar", state("notConnected"), "12 events", "Not connected", "Connect", "connect", "12 events", "", "", true, true},
        {"calendar", state("connected"), "12 events", "Local only", "Refresh", "refresh", "12 events", "", "", true, true},
        {"calendar", state("denied"), {}, "Blocked by file permissions", "Settings", "settings", calendarText, "", "", true, false},
        {"contacts", state("denied"), {}, "Permission needs repair", "Settings", "settings",
         "Names, nicknames, organizations, relationship labels, and birthday month/day only.", "",
         "Velmora Local could not read your contact files (.vcf). Make them readable for your user account, then choose "
         "Connect.",
         true, false},
        {"activity", state("unavailable", "No way to see the active window here."), {}, "Unavailable", "Connect", "connect",
         "App-name duration totals\u2014never URLs, window titles, keystrokes, or screenshots.",
         "No way to see the active window here.", "", false, false},
        // A missing store of files: the file dialog, not a dead Connect.
        {"calendar", state("unavailable", "No calendar files were found on this computer."), {}, "Unavailable",
         "Choose .ics file\u2026", "choose", calendarText, "No calendar files were found on this computer.", "", true, false},
        {"contacts", state("unavailable", "No contact files were found on this computer."), {}, "Unavailable",
         "Choose .vcf file\u2026", "choose", "Names, nicknames, organizations, relationship labels, and birthday month/day only.",
         "No contact files were found on this computer.", "", true, false},
        {"mail", state("notConnected"), {}, "Not connected", "Connect", "connect",
         "Names and interaction counts from your local mail folders\u2014never addresses, subjects, bodies, "
         "attachments, or message IDs.",
         "", "", true, false},
    };
    for (const auto& c : cases) {
        QVariantMap states;
        if (!c.access.isEmpty()) states.insert(c.source, c.access);
        QVariantMap summaries;
        if (!c.summary.isNull()) summaries.insert(c.source, c.summary);
        const QVariantList rows = lifeContextRows(states, summaries, QString());
        ASSERT_EQ(rows.size(), 7);
        const QVariantMap row = rowOf(rows, c.source);
        const std::string name = std::string(c.source) + "/" + c.status.toStdString();
        EXPECT_EQ(row.value("statusLabel").toString(), c.status) << name;
        EXPECT_EQ(row.value("mainLabel").toString(), c.mainLabel) << name;
        EXPECT_EQ(row.value("mainAction").toString(), c.mainAction) << name;
        EXPECT_EQ(row.value("description").toString(), c.description) << name;
        EXPECT_EQ(row.value("reason").toString(), c.reason) << name;
        EXPECT_EQ(row.value("hint").toString(), c.hint) << name;
        EXPECT_EQ(row.value("mainEnabled").toBool(), c.mainEnabled) << name;
        EXPECT_EQ(row.value("showsDisconnect").toBool(), c.showsDisconnect) << name;
    }
}

TEST(LifeContextRules, RowsKeepTheCardsOrderAndARunningOperationLocksTheOtherMainButtons) {
    const QVariantMap states{{"calendar", state("connected")}, {"photos", state("connected")}};
    const QVariantList rows = lifeContextRows(states, {{"calendar", "summary"}}, "photos");
    QStringList order;
    for (const auto& row : rows) order << row.toMap().value("id").toString();
    EXPECT_EQ(order, (QStringList{"calendar", "reminders", "contacts", "photos", "mail", "browserHistory", "activity"}));
    const QVariantMap photos = rowOf(rows, "photos");
    EXPECT_TRUE(photos.value("busy").toBool());
    EXPECT_FALSE(photos.value("mainEnabled").toBool());
    EXPECT_FALSE(photos.value("disconnectEnabled").toBool());
    const QVariantMap calendar = rowOf(rows, "calendar");
    EXPECT_FALSE(calendar.value("busy").toBool());
    EXPECT_FALSE(calendar.value("mainEnabled").toBool());
    EXPECT_TRUE(calendar.value("disconnectEnabled").toBool());
    EXPECT_EQ(rowOf(rows, "browserHistory").value("title"), "Web rhythm");
}

}  // namespace
}  // namespace velmora::ui::profile::rules
