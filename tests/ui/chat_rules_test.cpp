// The chat screen's rules as tables: stamps and dates, the switcher's texts, the warning
// filter, the composer's slots and guards, the bubble's presentation, captions and details.
#include <gtest/gtest.h>

#include "ui/chat/chat_rules.h"
#include "ui/chat/unicode_text.h"
#include "view_harness.h"

namespace velmora::ui::chat::rules {
namespace {

QVariantMap bubble(const QString& role, const QString& text, QVariantMap extra = {}) {
    extra.insert("id", role + text);
    extra.insert("role", role);
    extra.insert("text", text);
    return extra;
}

TEST(ChatRules, InternetDatesParseWithAndWithoutFractionsAndNeedAZone) {
    struct Case {
        const char* text;
        const char* utc;  // empty when it must not parse
    };
    const std::vector<Case> cases{
        {"2024-12-13T16:05:00.123Z", "2024-12-13T16:05:00.123Z"},
        {"2024-12-13T16:05:00Z", "2024-12-13T16:05:00.000Z"},
        {"2024-12-13T18:05:00+02:00", "2024-12-13T16:05:00.000Z"},
        {"2024-12-13T16:05:00", ""},
        {"", ""},
        {"not-a-date", ""},
        {"2024-02-30T10:00:00Z", ""},
        {"2024-12-13 16:05:00Z", ""},
    };
    for (const auto& c : cases) {
        const auto parsed = parseInternetDate(c.text);
        if (*c.utc == 0) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
        } else {
            ASSERT_TRUE(parsed.has_value()) << c.text;
            EXPECT_EQ(parsed->toString(Qt::ISODateWithMs), c.utc) << c.text;
        }
    }
}

TEST(ChatRules, TimelineDateIsTheLatestParseableStamp) {
    const QDateTime now = QDateTime::fromString("2024-12-14T09:00:00Z", Qt::ISODate);
    const QVariantList messages{bubble("user", "a", {{"timestamp", "2024-12-12T10:00:00Z"}}),
                                bubble("assistant", "b", {{"timestamp", "2024-12-13T16:05:00.5Z"}}),
                                bubble("user", "c", {{"timestamp", "garbage"}}),
                                bubble("assistant", "d", {{"timestamp", ""}}), bubble("system", "e")};
    EXPECT_EQ(timelineDate(messages, now), QDateTime::fromString("2024-12-13T16:05:00.500Z", Qt::ISODateWithMs));
    EXPECT_EQ(timelineDate({bubble("user", "x", {{"timestamp", "nope"}})}, now), now);
    EXPECT_EQ(timelineDate({}, now), now);
}

TEST(ChatRules, TimelineStampNamesTodayOrTheDayInTheLocale) {
    const QTimeZone utc(QByteArrayLiteral("UTC"));
    const QDateTime now = QDateTime::fromString("2024-12-14T18:00:00Z", Qt::ISODate);
    const QDateTime today = QDateTime::fromString("2024-12-14T16:05:00Z", Qt::ISODate);
    const QDateTime yesterday = QDateTime::fromString("2024-12-13T16:05:00Z", Qt::ISODate);
    // ICU puts a narrow no-break space before the day period in English.
    EXPECT_EQ(timelineStamp(today, now, "en_US", utc), QString::fromUtf8("TODAY \u2022 4:05\u202FPM"));
    EXPECT_EQ(timelineStamp(yesterday, now, "en_US", utc), QString::fromUtf8("DEC 13 \u2022 4:05\u202FPM"));
    EXPECT_EQ(timelineStamp(yesterday, now, "de_DE", utc), QString::fromUtf8("13. DEZ. \u2022 16:05"));
    // Turkish upper-cases the dotted i as İ.
    const QDateTime april = QDateTime::fromString("2024-04-02T09:30:00Z", Qt::ISODate);
    EXPECT_TRUE(timelineStamp(april, now, "tr_TR", utc).startsWith(QString::fromUtf8("2 N\u0130S")));
    // "Today" is the viewer's calendar day: 23:30 UTC on the 13th is the 14th in Tokyo.
    const QDateTime late = QDateTime::fromString("2024-12-13T23:30:00Z", Qt::ISODate);
    const QDateTime morning = QDateTime::fromString("2024-12-14T01:00:00Z", Qt::ISODate);
    EXPECT_TRUE(timelineStamp(late, morning, "en_US", QTimeZone("Asia/Tokyo")).startsWith("TODAY"));
    EXPECT_TRUE(timelineStamp(late, morning, "en_US", utc).startsWith("DEC 13"));
}

TEST(ChatRules, BubbleWidthsFollowTheTimeline) {
    EXPECT_DOUBLE_EQ(maxBubbleWidth(500), 480);
    EXPECT_DOUBLE_EQ(maxBubbleWidth(800), 640);
    EXPECT_DOUBLE_EQ(maxBubbleWidth(1200), 760);
    EXPECT_DOUBLE_EQ(maxUserBubbleWidth(760), 560);
    EXPECT_DOUBLE_EQ(maxUserBubbleWidth(480), 393.6);
}

TEST(ChatRules, PeopleIntroStandsInUntilTheUserWrites) {
    const QVariantList greeting{bubble("assistant", "hi"), bubble("system", "ctx")};
    EXPECT_TRUE(showsPeopleIntro("Mara", true, greeting));
    EXPECT_FALSE(showsPeopleIntro("Mara", false, greeting));
    EXPECT_FALSE(showsPeopleIntro(QString(), true, greeting));
    EXPECT_FALSE(showsPeopleIntro("Mara", true, greeting + QVariantList{bubble("user", "so")}));
}

TEST(ChatRules, ModelSwitcherTexts) {
    struct Case {
        bool server;
        const char* kind;
        bool installed, verified, selectable;
        const char* subtitle;
    };
    const std::vector<Case> cases{
        {true, "notInstalled", false, false, false, "Your Velmora conversation"},
        {true, "ready", true, true, true, "Your Velmora conversation"},
        {false, "installedButRuntimeUnavailable", true, false, true, "Local runtime needed"},
        {false, "unsupported", true, false, true, "Not supported here"},
        {false, "ready", true, true, false, "Basic check passed \u00B7 on this device"},
        {false, "ready", true, false, false, "Installed \u00B7 check a first reply"},
        {false, "notInstalled", false, false, true, "Switch local model"},
        {false, "notInstalled", false, false, false, "Open Models"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modelSwitcherSubtitle(c.server, c.kind, c.installed, c.verified, c.selectable),
                  QString::fromUtf8(c.subtitle))
            << c.kind;
    }
    EXPECT_EQ(modelSwitcherTitle(true), "Remote Tolva");
    EXPECT_EQ(modelSwitcherTitle(false), "Private Tolva");
}

TEST(ChatRules, WarningHiddenOnlyWhileTheRecoveryCardSaysItAlready) {
    const QString failed = "Local generation FAILED: the model ran out of memory.";
    const QString stopped = "Local generation stopped.";
    const QString other = "Vault is still syncing.";
    EXPECT_EQ(visibleAssistantWarning(failed, true), QString());
    EXPECT_EQ(visibleAssistantWarning(stopped, true), QString());
    EXPECT_EQ(visibleAssistantWarning(failed, false), failed);
    EXPECT_EQ(visibleAssistantWarning(other, true), other);
    EXPECT_EQ(visibleAssistantWarning(QString(), false), QString());
}

TEST(ChatRules, KeyboardSendNeedsAllowedIdleAndANonBlankDraft) {
    EXPECT_TRUE(sendsFromKeyboard(true, false, "hi"));
    EXPECT_FALSE(sendsFromKeyboard(false, false, "hi"));
    EXPECT_FALSE(sendsFromKeyboard(true, true, "hi"));
    EXPECT_FALSE(sendsFromKeyboard(true, false, " \n\t\u00A0\r\n"));
}

TEST(ChatRules, PrivateLaneStatusSlot) {
    struct Case {
        bool local, started, ready, verified, recovery;
        const char* slot;
    };
    const std::vector<Case> cases{
        {true, true, true, false, false, "writing"},  {true, true, false, true, true, "writing"},
        {true, false, true, false, false, "check"},   {true, false, true, true, false, ""},
        {true, false, true, false, true, ""},         {true, false, false, false, false, ""},
        {false, true, true, false, false, ""},        {false, false, true, false, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusSlot(c.local, c.started, c.ready, c.verified, c.recovery), c.slot)
            << c.local << c.started << c.ready << c.verified << c.recovery;
}

TEST(ChatRules, WritingStatusCountsWholeSeconds) {
    const QDateTime start = QDateTime::fromString("2024-12-14T10:00:00Z", Qt::ISODate);
    EXPECT_EQ(elapsedSeconds(start, start.addMSecs(19900)), 19);
    EXPECT_EQ(elapsedSeconds(start, start.addSecs(20)), 20);
    EXPECT_EQ(elapsedSeconds(start, start.addSecs(-1)), 0);
    EXPECT_EQ(elapsedLabel(7), "7s");
    EXPECT_TRUE(writingDetail(19).startsWith("The first reply"));
    EXPECT_TRUE(writingDetail(20).startsWith("Taking longer than usual."));
    EXPECT_EQ(writingTitle(true), QString::fromUtf8("Tolva is writing\u2026"));
    EXPECT_EQ(writingTitle(false), QString::fromUtf8("Starting your on-device model\u2026"));
}

TEST(ChatRules, InputStopButtonAndToolLabel) {
    EXPECT_FALSE(inputEnabled(true, true, false, true));
    EXPECT_TRUE(inputEnabled(false, true, false, false));
    EXPECT_FALSE(inputEnabled(false, false, true, false));
    EXPECT_TRUE(inputEnabled(false, false, true, true));  // a People draft stays editable on the private lane
    EXPECT_TRUE(showsStopButton(true, true, true));
    EXPECT_FALSE(showsStopButton(true, true, false));  // a server reply cannot be stopped here
    EXPECT_FALSE(showsStopButton(true, false, true));
    EXPECT_FALSE(showsStopButton(false, true, true));

    const QVariantMap lens{{"title", "Tender"}, {"systemImageName", "heart"}};
    const QVariantMap starter{{"title", "Honest read"}, {"systemImageName", "sparkles"}};
    EXPECT_EQ(activeToolLabel(lens, starter).value("title"), "Tender");
    EXPECT_EQ(activeToolLabel(QVariant(), starter).value("title"), "Honest read");
    EXPECT_TRUE(activeToolLabel(QVariant(), QVariant()).isEmpty());
    EXPECT_TRUE(showsStarterStrip(true, " \n"));
    EXPECT_FALSE(showsStarterStrip(true, "x"));
    EXPECT_FALSE(showsStarterStrip(false, ""));
}

TEST(ChatRules, ArmedLensComparesAllFiveFields) {
    const QVariantMap lens{{"id", "tender"},
                           {"title", "Tender"},
                           {"instruction", "warm"},
                           {"systemImageName", "heart"},
                           {"suppressesLocalThreadContext", false},
                           {"activeHintDetail", "Warm"}};
    QVariantMap armed = lens;
    armed.remove("activeHintDetail");
    EXPECT_TRUE(isArmedLens(lens, armed));
    armed["suppressesLocalThreadContext"] = true;
    EXPECT_FALSE(isArmedLens(lens, armed));
    EXPECT_FALSE(isArmedLens(lens, QVariant()));
}

TEST(ChatRules, PresetsAndRecoveryOptions) {
    EXPECT_EQ(presetChipOrder(), QStringList({"deeperReplies", "balanced", "fast", "safe16e"}));
    EXPECT_EQ(presetTitle("safe16e"), "Safe");
    EXPECT_EQ(presetTitle("deeperReplies"), "Depth");
    EXPECT_EQ(presetTitle(""), "");
    EXPECT_EQ(saferPreset(8.0, "deeperReplies"), "safe16e");
    EXPECT_EQ(saferPreset(8.5, "balanced"), "safe16e");
    EXPECT_EQ(saferPreset(16.0, "balanced"), "balanced");
    EXPECT_EQ(recoveryOptions(true, true, true, true),
              QStringList({"fresh", "velmora", "safer", "fallback", "resend", "models"}));
    EXPECT_EQ(recoveryOptions(false, false, false, false), QStringList({"fresh", "models"}));
    EXPECT_EQ(recoveryOptions(false, true, false, true), QStringList({"fresh", "safer", "resend", "models"}));
}

TEST(ChatRules, ModelMenuCaptions) {
    EXPECT_EQ(modelMenuCaption(true, "deeperReplies", true, "experimentalOnMac"), "Depth active");
    EXPECT_EQ(modelMenuCaption(true, "", true, "experimentalOnMac"), "Active now");
    EXPECT_EQ(modelMenuCaption(true, "", false, "experimentalOnMac"), "Installed");
    EXPECT_EQ(modelMenuCaption(false, "fast", true, "experimentalOnIOS"), "Experimental option");
    EXPECT_EQ(modelMenuCaption(false, "", true, "experimentalOnMac"), "Desktop test option");
    EXPECT_EQ(modelMenuCaption(false, "", true, "supportedOnIOS"), "Officially listed model");
    for (const char* s : {"externalWebRuntime", "externalDesktopRuntime", "unavailableOnIOS"})
        EXPECT_EQ(modelMenuCaption(false, "", true, s), "Stored locally") << s;
}

TEST(ChatRules, HeaderPillTexts) {
    EXPECT_EQ(laneSwitchTitle(false, true), "Connect Velmora");
    EXPECT_EQ(laneSwitchTitle(false, false), "Connect Velmora");
    EXPECT_EQ(laneSwitchTitle(true, true), "Use Tolva");
    EXPECT_EQ(laneSwitchTitle(true, false), "Go fully private");
    EXPECT_EQ(laneSwitchSymbol(true), "heart.text.square");
    EXPECT_EQ(laneSwitchSymbol(false), "lock");
    EXPECT_EQ(chatExportTitle(true), "Update ChatGPT");
    EXPECT_EQ(chatExportTitle(false), "Find ChatGPT");
}

TEST(ChatRules, BubblePresentationByRoleAndContent) {
    const QVariantList image{QVariantMap{{"id", "img"}}};
    struct Case {
        QVariantMap message;
        const char* presentation;
    };
    const std::vector<Case> cases{
        {bubble("system", "ctx"), "system"},
        {bubble("SYSTEM", ""), "system"},
        {bubble("assistant", "  \n"), "thinking"},
        {bubble("assistant", "", {{"localImages", image}}), "assistant"},
        {bubble("ASSISTANT", "hi"), "assistant"},
        {bubble("bot", "hi"), "assistant"},
        {bubble("user", ""), "user"},
    };
    for (const auto& c : cases) EXPECT_EQ(presentation(c.message), c.presentation) << c.message.value("role").toString().toStdString();
    EXPECT_EQ(thinkingHeader("Tolva", false), "TOLVA IS THINKING...");
    EXPECT_EQ(thinkingHeader("Tolva", true), "THINKING STREAM");
    EXPECT_EQ(systemCaption("Tolva"), "TOLVA CONTEXT");
    EXPECT_EQ(trimmedOptional(QVariant(" \n")), "");
    EXPECT_EQ(trimmedOptional(QVariant("  thought ")), "thought");
    EXPECT_EQ(trimmedOptional(QVariant()), "");
}

TEST(ChatRules, GeneratedImageCaptions) {
    EXPECT_EQ(generatedImageCaption({{"id", "abc"}, {"modelDisplayName", ""}, {"seed", 42}}),
              QString::fromUtf8("local image model \u2022 seed 42 \u2022 abc.png"));
    EXPECT_EQ(generatedImageCaption({{"id", "x.png"}, {"modelDisplayName", "M"}, {"seed", QVariant()}}),
              QString::fromUtf8("M \u2022 x.png"));
    EXPECT_EQ(generatedImageCaption({{"id", "x.PNG"}, {"modelDisplayName", "M"}}), QString::fromUtf8("M \u2022 x.PNG.png"));
    EXPECT_EQ(generatedImageCaption({{"id", "s"}, {"modelDisplayName", "M"}, {"seed", 4294967295u}}),
              QString::fromUtf8("M \u2022 seed 4294967295 \u2022 s.png"));
}

TEST(ChatRules, AssistantDetailsAndTheirLabel) {
    const QVariantMap pack{{"summary", "s"},        {"intentTitle", "Reflect"}, {"depthTitle", "Deep"},
                           {"signalCount", 3},      {"vaultDocumentCount", 2}};
    struct Case {
        const char* name;
        QVariantMap message;
        bool has;
    };
    const std::vector<Case> cases{
        {"highlights only", bubble("assistant", "a", {{"reasoningHighlights", QStringList{"x"}}}), false},
        {"blank summary", bubble("assistant", "a", {{"reasoningSummary", " \n"}}), false},
        {"summary", bubble("assistant", "a", {{"reasoningSummary", "why"}}), true},
        {"thinking", bubble("assistant", "a", {{"modelThinking", "hm"}}), true},
        {"sources", bubble("assistant", "a", {{"linkedSources", QVariantList{QVariantMap{{"id", "l"}}}}}), true},
        {"context pack only", bubble("assistant", "a", {{"contextPack", pack}}), true},
        {"user with thinking", bubble("user", "a", {{"modelThinking", "hm"}}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(hasAssistantDetails(c.message), c.has) << c.name;
    // The Details pill follows the same rule, so a reply with only a context pack can be opened.
    EXPECT_TRUE(hasAssistantReplyDetails({bubble("user", "q"), bubble("assistant", "a", {{"contextPack", pack}})}));
    EXPECT_FALSE(hasAssistantReplyDetails({bubble("assistant", "a")}));

    EXPECT_EQ(detailsLabel(QVariant()), "Details");
    EXPECT_EQ(detailsLabel(pack), "Used context 5");
    QVariantMap empty = pack;
    empty["signalCount"] = 0;
    empty["vaultDocumentCount"] = 0;
    EXPECT_EQ(detailsLabel(empty), "Used context");
    EXPECT_EQ(contextChips(empty), QStringList({"Reflect", "Deep"}));
    EXPECT_EQ(contextChips(pack), QStringList({"Reflect", "Deep", "3 signals", "2 vault"}));
    QVariantMap huge = pack;
    huge["signalCount"] = std::numeric_limits<qint64>::max();
    EXPECT_EQ(detailsLabel(huge), "Used context " + QString::number(std::numeric_limits<qint64>::max()));
}

TEST(ChatRules, ContextItemsBadgesAndLinks) {
    QVariantList items;
    for (int i = 0; i < 12; ++i) items.push_back(QVariantMap{{"id", QString::number(i)}});
    EXPECT_EQ(firstContextItems({{"items", items}}).size(), 8);
    const std::vector<std::pair<const char*, const char*>> badges{
        {"privacy", "PRIVACY"}, {"localModel", "MODEL"},   {"stance", "STANCE"},
        {"memoryPolicy", "MEMORY"}, {"personalSignal", "SIGNAL"}, {"vaultDocument", "VAULT"}};
    for (const auto& [kind, badge] : badges) EXPECT_EQ(contextKindBadge(kind), badge) << kind;
    EXPECT_EQ(openButtonTitle("profile"), "Open Data");
    EXPECT_EQ(openButtonTitle("models"), "Open Models");
    EXPECT_EQ(openButtonTitle("none"), "");
    const QVariantMap item{{"id", "i1"}, {"kind", "vaultDocument"}, {"title", "T"}, {"preview", "P"}, {"destination", "models"}};
    const QVariantMap link = linkFromItem(item);
    EXPECT_EQ(link, (QVariantMap{{"id", "i1"}, {"title", "T"}, {"preview", "P"}, {"destination", "models"}}));
    EXPECT_EQ(tabForLink(link), "models");
    EXPECT_EQ(tabForLink({{"destination", "profile"}}), "profile");
    EXPECT_EQ(tabForLink({{"destination", "none"}}), "");
}

TEST(UnicodeText, CharactersAndTrimming) {
    EXPECT_EQ(unicode::characterCount(QString::fromUtf8("e\u0301\U0001F469\u200D\U0001F4BB")), 2);
    EXPECT_EQ(unicode::trimmed(QString::fromUtf8("\u0085\u2003 x \u00A0")), "x");
    EXPECT_TRUE(unicode::startsWith("```c", "```"));
    EXPECT_FALSE(unicode::startsWith(QString::fromUtf8("``\u0060\u0301"), "```"));
}

}  // namespace
}  // namespace velmora::ui::chat::rules
