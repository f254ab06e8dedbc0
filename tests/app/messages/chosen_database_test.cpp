// The Messages database the user chose in the companion is the one every later read uses: the
// dossier's examples (also when the people screen was made before the choice), and again after a
// restart, when the choice comes back from the preferences.
#include <QDateTime>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/messages/messages_facet.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"
#include "messages_fixtures.h"
#include "records/account_payloads.h"

namespace velmora::app::test {
namespace {

using velmora::test::messages::ChatDatabase;
using Kind = MessagesCompanionController::AccessState::Kind;

// Seconds since 2001-01-01, as Messages dates its rows, this many days ago.
std::int64_t messagesDate(int daysAgo) { return QDateTime::currentSecsSinceEpoch() - 978307200 - daysAgo * 86400LL; }

class ChosenMessagesDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(database.parent_path());
        ChatDatabase db(database);
        // One number over two services: an older thread of one message, and the person's thread
        // with two sent messages and a reply.
        const auto handle = db.addHandle("+15555550101");
        db.addMessage(db.addChat(std::nullopt, "+15555550101", {handle}), {true, messagesDate(200), "Old hello", {}});
        chat = db.addChat(std::nullopt, "+15555550101", {handle});
        db.addMessage(chat, {true, messagesDate(3), "Dinner at Lupa on Friday? I'll book the table.", {}});
        db.addMessage(chat, {false, messagesDate(2), "Yes please", {}});
        db.addMessage(chat, {true, messagesDate(1), "Thank you for the soup, it helped.", {}});
    }

    // Signed in (the people screen needs an account), as a start without the server leaves it.
    void start() {
        workspace = home.makeWorkspace();
        records::VelmoraUser user;
        user.id = "user-1";
        model().setPhase(AppModel::Phase::signedIn);
        QCoro::waitFor(model().workspace()->loadSignedInFallbackState(user));
    }
    AppModel& model() const { return workspace->appModel(); }
    PeopleFacet& people() const { return *model().people(); }
    MessagesFacet& messages() const { return *model().messagesCompanion(); }

    // The saved person's examples as the dossier shows them, once loaded.
    std::string dossierExamples() { return dossierExampleList().join(" | ").toStdString(); }
    QStringList dossierExampleList() {
        const auto person = [&]() -> const people::RelationshipMatrixPerson* {
            for (const auto& p : people().projectedPeople())
                if (p.messagesConversationID == chat) return &p;
            return nullptr;
        };
        if (!waitUntil([&] { return person() != nullptr; })) return {"no person"};
        people().selectPerson(QString::fromStdString(person()->id));
        waitUntil([&] { return people().dossierVariant()["examples"].toMap()["state"] != "loading"; });
        const auto examples = people().dossierVariant()["examples"].toMap();
        if (examples["state"] != "loaded") return {examples["state"].toString(), examples["message"].toString()};
        QStringList texts;
        for (const auto& item : examples["items"].toList()) texts << item.toMap()["text"].toString();
        return texts;
    }

    AppTestHome home;
    std::filesystem::path database = home.folder / "copy from the mac" / "chat.db";
    std::int64_t chat = 0;
    std::unique_ptr<Workspace> workspace;
};

TEST_F(ChosenMessagesDatabase, TheDossierReadsTheCopyChosenInTheCompanionAlsoAfterARestart) {
    start();
    ASSERT_FALSE(std::filesystem::exists(messages().defaultDatabasePath().toStdString()));
    // The people screen is up (its Messages reader made on the usual path) when the user opens the
    // companion and chooses the copy.
    people().setScreenShown(true);
    auto* companion = messages().makeCompanionController(&model());
    messages().useDatabase(companion, QUrl::fromLocalFile(QString::fromStdString(database.string())));
    ASSERT_TRUE(waitUntil([&] { return companion->accessState().kind == Kind::connected; }));
    ASSERT_EQ(companion->conversations().size(), 2u);
    EXPECT_EQ(home.defaults->string(MessagesFacet::kDatabasePathKey), database.string());
    EXPECT_TRUE(messages().databaseFound());

    companion->selectConversation(chat);
    companion->setPersonName("Rosa");
    ASSERT_TRUE(messages().savePersonLink(companion, chat)) << model().errorMessage().toStdString();
    const std::string expected =
        "\u201cThank you for the soup, it helped.\u201d | \u201cDinner at Lupa on Friday? I'll book the table.\u201d";
    EXPECT_EQ(dossierExamples(), expected);

    // The companion's analysis reads the same copy.
    messages().analyzeSelected(companion);
    ASSERT_TRUE(waitUntil([&] { return !companion->isAnalyzing(); }));
    EXPECT_EQ(companion->notice().value_or(""),
              "Tolva found 2 readable sent messages in that range. Choose a longer range so there are at least 20.");

    // After a restart the choice is read back: the new screen reads the copy from the start.
    runTask(people().settlePeopleSaves());
    people().setScreenShown(false);
    delete companion;
    workspace.reset();
    start();
    EXPECT_EQ(messages().databasePath(), QString::fromStdString(database.string()));
    people().setScreenShown(true);
    EXPECT_EQ(dossierExamples(), expected);
}

// A preferences file that cannot be written: the choice is read all the same and the failure said.
TEST_F(ChosenMessagesDatabase, AnUnwritablePreferencesFileIsSaidAndTheChosenCopyIsStillRead) {
    start();
    const auto file = home.defaults->file();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocker");
    auto* companion = messages().makeCompanionController(&model());
    messages().useDatabase(companion, QUrl::fromLocalFile(QString::fromStdString(database.string())));
    EXPECT_EQ(model().errorMessage().toStdString(),
              "The setting could not be saved. Check that your preferences folder can be written and try again. "
              "Velmora Local reads the chosen database until it closes.");
    ASSERT_TRUE(waitUntil([&] { return companion->accessState().kind == Kind::connected; }));
    EXPECT_EQ(messages().databasePath(), QString::fromStdString(database.string()));
    delete companion;
}

}  // namespace
}  // namespace velmora::app::test
