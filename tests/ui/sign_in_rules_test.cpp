#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support/temp_folder.h"
#include "ui/signin/sign_in_rules.h"

namespace velmora::ui::signin::rules {
namespace {

TEST(SignInRules, TextsFollowStageThenMode) {
    const struct {
        bool verify, create;
        const char *header, *card, *primary, *primarySymbol, *stage, *focus;
    } cases[] = {
        {false, false, "Bring your story along.", "Sign in", "Send code", "paperplane.fill",
         "person.crop.circle.badge.checkmark", "phone"},
        {false, true, "Make it more personal.", "Create account", "Send signup code", "paperplane.fill",
         "person.crop.circle.badge.checkmark", "name"},
        {true, false, "Check your texts.", "Enter the code", "Verify and enter", "arrow.right.circle.fill",
         "message.badge.filled.fill", "code"},
        {true, true, "Check your texts.", "Enter the code", "Verify and create", "arrow.right.circle.fill",
         "message.badge.filled.fill", "code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.primary));
        EXPECT_EQ(headerTitle(c.verify, c.create), c.header);
        EXPECT_EQ(cardTitle(c.verify, c.create), c.card);
        EXPECT_EQ(primaryButtonTitle(c.verify, c.create), c.primary);
        EXPECT_EQ(primaryButtonSymbol(c.verify), c.primarySymbol);
        EXPECT_EQ(stageSymbol(c.verify), c.stage);
        EXPECT_EQ(focusField(c.verify, c.create), c.focus);
    }
    EXPECT_EQ(headerSubtitle(true, true), headerSubtitle(true, false));
    EXPECT_TRUE(headerSubtitle(false, true).startsWith("An optional Velmora account"));
    EXPECT_TRUE(headerSubtitle(false, false).startsWith("Connect your profile and memories"));
}

TEST(SignInRules, CardSubtitleNamesTheNumberTheCodeWentTo) {
    const struct {
        bool verify, create;
        const char *lastSent, *typed, *subtitle;
    } cases[] = {
        {false, false, "", "", "Existing Velmora account"},
        {false, true, "", "", "New account, matchmaking off"},
        {true, false, "+15551234567", "999", "+1 (555) 123-4567"},
        {true, false, "", "1 (212) 555-0100", "+1 (212) 555-0100"},  // nothing sent yet: the typed number
        {true, true, "", "555 12", "Enter a 10 digit US phone number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subtitle));
        EXPECT_EQ(cardSubtitle(c.verify, c.create, c.lastSent, c.typed), c.subtitle);
    }
}

TEST(SignInRules, PhoneHintFormatsWhatPeopleType) {
    const struct {
        const char *typed, *hint;
    } cases[] = {
        {"", "Enter a 10 digit US phone number"},
        {"555 123 456", "Enter a 10 digit US phone number"},  // nine digits
        {"(555) 123-4567", "+1 (555) 123-4567"},
        {"+1 555-123-4567", "+1 (555) 123-4567"},
        {"15551234567", "+1 (555) 123-4567"},
        {"٥٥٥ ١٢٣ ٤٥٦٧", "+1 (555) 123-4567"},  // Arabic-Indic digits
        {"２５５１２３４５６７", "+1 (255) 123-4567"},  // fullwidth digits
        {"25551234567", "Enter a 10 digit US phone number"},  // eleven without the leading 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(phoneHint(QString::fromUtf8(c.typed)), QString::fromUtf8(c.hint));
    }
}

TEST(SignInRules, ResendCountsDownThenOffersTheCode) {
    const struct {
        bool sending;
        int seconds;
        const char* label;
    } cases[] = {
        {true, 12, "Sending..."}, {false, 30, "Resend code in 0:30"}, {false, 9, "Resend code in 0:09"},
        {false, 75, "Resend code in 1:15"}, {false, 0, "Resend code"}, {false, -3, "Resend code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(resendLabel(c.sending, c.seconds), c.label);
    }
}

TEST(SignInRules, TrustRowsNoticeAndSurvivalPlacement) {
    for (const bool create : {false, true}) {
        const QVariantList rows = trustRows(create);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].toMap()["title"], "Phone-code auth");
        EXPECT_EQ(rows[1].toMap()["detail"], "Private Tolva chats stay on this device");
        EXPECT_EQ(rows[2].toMap()["title"], create ? "Matchmaking off" : "Policy consent");
        EXPECT_EQ(rows[2].toMap()["symbol"], create ? "heart.slash.fill" : "checkmark.shield.fill");
    }
    EXPECT_EQ(noticeSymbol(true), "exclamationmark.circle.fill");
    EXPECT_EQ(noticeSymbol(false), "checkmark.circle.fill");
    EXPECT_EQ(survivalCardPlacement(false, false), "above");
    EXPECT_EQ(survivalCardPlacement(true, false), "below");
    EXPECT_EQ(survivalCardPlacement(false, true), "none");
    EXPECT_EQ(survivalCardPlacement(true, true), "none");
}

TEST(SignInRules, SignedOutPackSharesStepsChecklistFooterAndTheEmergencyLine) {
    const QVariantMap pack = survivalPackMap(signedOutSurvivalPack());
    EXPECT_EQ(pack["title"], "Emergency basics");
    ASSERT_EQ(pack["handoffSteps"].toStringList().size(), 6);
    const QVariantList checklist = pack["checklist"].toList();
    ASSERT_EQ(checklist.size(), 6);
    QStringList ids;
    for (const auto& item : checklist) ids << item.toMap()["id"].toString();
    EXPECT_EQ(ids, QStringList({"danger", "people", "comms", "shelter", "water", "next"}));

    const QStringList lines = pack["shareText"].toString().split('\n');
    EXPECT_EQ(lines.first(), "Emergency quick card");
    EXPECT_EQ(lines[3], "- Get away from immediate danger first.");
    EXPECT_EQ(lines[8], "- Pick a meet point, backup meet point, and next check-in time.");
    EXPECT_EQ(lines[10], "Full checklist:");
    EXPECT_EQ(lines[11], "1. Get out of active danger");
    EXPECT_EQ(lines[lines.size() - 2], pack["footer"].toString());
    EXPECT_EQ(lines.last(), "If available, call your local emergency number. In the U.S., call 911.");
    // Title, subtitle and the assistant prompt are not part of the card.
    EXPECT_FALSE(pack["shareText"].toString().contains("Emergency basics"));
    EXPECT_FALSE(pack["shareText"].toString().contains("Survival mode"));
}

TEST(SignInRules, ActionRowPutsAskFirstOnlyWhenThereIsAnAskAction) {
    const auto ids = [](const QVariantList& actions) {
        QStringList out;
        for (const auto& a : actions) out << a.toMap()["id"].toString() + (a.toMap()["primary"].toBool() ? "*" : "");
        return out;
    };
    EXPECT_EQ(ids(survivalActions(false)), QStringList({"save*", "copy"}));
    EXPECT_EQ(ids(survivalActions(true)), QStringList({"ask*", "save", "copy"}));
}

TEST(SignInRules, SavedPackIsTheUsersAloneAndReplacesTheOldFile) {
    velmora::test::TempFolder folder;
    const QString path = QString::fromStdString((folder / "card.txt").string());
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer text that must not survive at the end");
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    EXPECT_EQ(saveTextFile(QUrl::fromLocalFile(path), "Emergency quick card\n"), "");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "Emergency quick card\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Not a local file, or a folder in the way: a sentence, nothing written.
    EXPECT_FALSE(saveTextFile(QUrl("https://example.org/card.txt"), "x").isEmpty());
    const QString dir = QString::fromStdString((folder / "a-folder").string());
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_FALSE(saveTextFile(QUrl::fromLocalFile(dir), "x").isEmpty());
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(SignInRules, SuggestedFileIsInDocumentsOrTheHomeWithoutThem) {
    velmora::test::TempFolder home;
    velmora::test::ScopedEnvironment homeVariable("HOME", home.path().c_str());
    velmora::test::ScopedEnvironment userDirs("XDG_CONFIG_HOME", (home / "config").c_str());
    const QString name = QStringLiteral("Emergency basics.txt");
    EXPECT_EQ(survivalPackSuggestedFile().toLocalFile(), QString::fromStdString((home / name.toStdString()).string()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString((home / "Documents").string())));
    EXPECT_EQ(survivalPackSuggestedFile().toLocalFile(),
              QString::fromStdString((home / "Documents" / name.toStdString()).string()));
}

}  // namespace
}  // namespace velmora::ui::signin::rules
