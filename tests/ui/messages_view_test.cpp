// The Messages companion screen over the real controller and a fixture Messages database:
// its main states pressed through by object name, screenshots at the main window's two
// sizes, and the road from choosing a database to a saved person with approved insights.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

#include "app/app_services.h"
#include "app/messages/messages_facet.h"
#include "app/messages/vcard_contacts_source.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "messages_fixtures.h"
#include "relationships/image_codec.h"
#ifdef VELMORA_SERVICE_PROGRAM
#include "support/chat_model.h"
#include "support/tiny_projector.h"
#endif
#include "test_support/temp_folder.h"
#include "vault/local_data_vault_store.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

using app::MessagesCompanionController;
using velmora::test::messages::ChatDatabase;
using velmora::test::messages::FakeContactsSource;

constexpr int kCompanionNarrowWidth = 1180, kCompanionNarrowHeight = 780;
constexpr int kCompanionWideWidth = 1600, kCompanionWideHeight = 1000;

// Seconds since 2001-01-01, as Messages dates its rows, this many days ago.
std::int64_t messagesDate(int daysAgo, int minutes = 0) {
    const std::int64_t now = QDateTime::currentSecsSinceEpoch() - 978307200;
    return now - std::int64_t(daysAgo) * 86400 + minutes * 60;
}

const char* const kSent[] = {
    "Good morning, how are you feeling today?",
    "Want to go get dinner tomorrow? I can make the reservation.",
    "I miss you, can't wait to see you.",
    "I'm sorry. I understand why that landed badly and want to talk it through.",
    "Haha okay that was actually very funny",
    "Drive safe and text me when you get home.",
};

// One thread of the given numbers of sent and received messages, the newest this many days ago.
void addThread(ChatDatabase& db, std::int64_t chat, int sent, int received, int daysAgo) {
    for (int i = 0; i < sent + received; ++i) {
        ChatDatabase::Message m;
        m.fromMe = i % (sent + received) < sent;
        m.date = messagesDate(daysAgo + i, i);
        m.text = m.fromMe ? kSent[i % 6] : "their words";
        db.addMessage(chat, m);
    }
}

// Maya (one-to-one, 30 sent), Jordan (one-to-one, 24 sent), a group thread, a short one and an
// unnamed group.
void writeFixture(const std::filesystem::path& path) {
    ChatDatabase db(path);
    db.begin();
    addThread(db, db.addChat(std::nullopt, "+12025550143", {db.addHandle("+1 (202) 555-0143")}), 30, 10, 2);
    addThread(db, db.addChat(std::nullopt, "jordan@example.com", {db.addHandle("jordan@example.com")}), 24, 6, 5);
    addThread(db, db.addChat("Weekend crew", "chat77", {db.addHandle("+12025550101"), db.addHandle("+12025550102")}), 40, 5, 9);
    addThread(db, db.addChat(std::nullopt, "+12025550199", {db.addHandle("+12025550199")}), 3, 2, 30);
    addThread(db, db.addChat(std::nullopt, "chat88", {db.addHandle("+12025550111"), db.addHandle("+12025550112")}), 2, 2, 40);
    db.commit();
}

// Only a short thread with Maya: too few sent messages for the people map, which therefore
// never asks for contacts by itself.
void writeShortFixture(const std::filesystem::path& path) {
    ChatDatabase db(path);
    db.begin();
    addThread(db, db.addChat(std::nullopt, "+12025550143", {db.addHandle("+1 (202) 555-0143")}), 5, 3, 2);
    db.commit();
}

// A Messages source whose message reads wait until the test lets them go.
class HeldSource final : public velmora::messages::MessagesSource {
public:
    explicit HeldSource(std::shared_ptr<const velmora::messages::MessagesSource> inner) : inner_(std::move(inner)) {}
    std::vector<velmora::messages::MacMessagesConversation> loadConversations(int limit) const override {
        return inner_->loadConversations(limit);
    }
    std::vector<velmora::messages::MacMessagesSample> loadMessages(std::int64_t id, std::optional<relationships::Date> cutoff,
                                                                  int limit) const override {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return open_; });
        return inner_->loadMessages(id, cutoff, limit);
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    std::shared_ptr<const velmora::messages::MessagesSource> inner_;
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    bool open_ = false;
};

// The real address books of a data folder, counting the requests for access.
class CountingContactsSource final : public velmora::messages::ContactsSource {
public:
    explicit CountingContactsSource(const std::filesystem::path& dataHome) : inner_(dataHome) {}
    velmora::messages::ContactsAuthorization authorizationStatus() const override { return inner_.authorizationStatus(); }
    bool requestAccess() override {
        ++requests;
        return inner_.requestAccess();
    }
    std::vector<velmora::messages::ContactCard> allContacts() const override { return inner_.allContacts(); }
    std::atomic<int> requests{0};

private:
    app::VCardContactsSource inner_;
};

class MessagesView : public ::testing::Test {
protected:
    MessagesView() = default;
    explicit MessagesView(ViewWorkspace::Options options) : home(std::move(options)) {}
    void SetUp() override {
        harness.takeWarnings();
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
        std::filesystem::create_directories(home.folder / "Pictures");
        people().photoReferences =
            std::make_shared<relationships::RelationshipPhotoReferenceService>(home.folder / "Pictures");
        contacts->contacts = {{"c1", "Maya Hale", "", "", {"+12025550143"}, {}, std::nullopt},
                              {"c2", "Jordan Vale", "", "", {}, {"jordan@example.com"}, std::nullopt}};
        facet().setContactsSource(contacts);
        std::filesystem::create_directories(database.parent_path());
        writeFixture(database);
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    app::PeopleFacet& people() const { return *home.model().people(); }
    app::MessagesFacet& facet() const { return *home.model().messagesCompanion(); }
    QQuickItem* show(int width = kCompanionNarrowWidth, int height = kCompanionNarrowHeight) {
        root = harness.show("Messages/MessagesCompanionView.qml", {{"appModel", QVariant::fromValue(&home.model())}},
                            width, height);
        // The entrance fade ends before anything is looked at.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600) harness.settle(1);
        return root;
    }
    MessagesCompanionController& controller() const {
        return *root->property("controller").value<MessagesCompanionController*>();
    }
    QQuickItem* item(const QString& name) const { return qobject_cast<QQuickItem*>(findNamed(root, name)); }
    void press(const QString& name) {
        QObject* target = findNamed(root, name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QMetaObject::invokeMethod(target, "clicked");
        harness.settle();
    }
    template <class Done>
    void waitFor(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000) harness.settle(1);
        harness.settle();
        ASSERT_TRUE(done());
    }
    void shoot(const QString& name) {
        harness.screenshot(root->window(), name);
        root->window()->resize(kCompanionWideWidth, kCompanionWideHeight);
        root->setSize({double(kCompanionWideWidth), double(kCompanionWideHeight)});
        harness.settle();
        harness.screenshot(root->window(), name + "-wide");
        root->window()->resize(kCompanionNarrowWidth, kCompanionNarrowHeight);
        root->setSize({double(kCompanionNarrowWidth), double(kCompanionNarrowHeight)});
        harness.settle();
    }
    // Chooses a role from a role menu as a user does: opens the menu, then presses the role.
    void chooseRole(const QString& menuButton, const QString& role) {
        click(item(menuButton));
        harness.settle();
        ASSERT_TRUE(findNamed(root, menuButton + ".menu")->property("opened").toBool()) << menuButton.toStdString();
        click(item(menuButton + ".item." + role));
        harness.settle();
    }
    // Connects to the fixture database with contacts never asked for and then refused, so no
    // people map starts by itself.
    void connectWithoutContacts() {
        contacts->status = velmora::messages::ContactsAuthorization::notDetermined;
        contacts->grantsAccess = false;
        facet().chooseDatabase(QString::fromStdString(database.string()));
        show();
        press("connectMessagesButton");
        waitFor([&] { return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::connected &&
                             !controller().isAnalyzing(); });
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home;
    std::filesystem::path database = home.folder / "copy" / "chat.db";
    std::shared_ptr<FakeContactsSource> contacts = std::make_shared<FakeContactsSource>();
    QQuickItem* root = nullptr;
};

TEST_F(MessagesView, WithoutADatabaseItSaysWhichFileItReadsAndNothingIsReadBeforeConnect) {
    // The usual path, where no database is.
    facet().chooseDatabase(QString());
    const QString missing = facet().defaultDatabasePath();
    ASSERT_FALSE(std::filesystem::exists(missing.toStdString()));
    ASSERT_NE(show(), nullptr);
    EXPECT_TRUE(isShown(root, "connectCard"));
    EXPECT_EQ(controller().accessState().kind, MessagesCompanionController::AccessState::Kind::notConnected);
    EXPECT_EQ(textOf(root, "databasePath"), missing);
    // Nothing is at the usual place: choosing a copy leads, and connecting there comes second.
    EXPECT_EQ(textOf(root, "databasePathLabel"),
              "No Messages database is here yet. Choose a copy of chat.db from a Mac, or put it at:");
    ASSERT_TRUE(isShown(root, "chooseDatabaseButton"));
    EXPECT_EQ(textOf(root, "chooseDatabaseButton"), QString::fromUtf8("Choose Messages database\u2026"));
    EXPECT_EQ(item("chooseDatabaseButton")->property("kind"), "prominent");
    EXPECT_EQ(item("connectMessagesButton")->property("kind"), "bordered");
    EXPECT_FALSE(isShown(root, "chooseCopyButton"));
    const QPointF choose = item("chooseDatabaseButton")->mapToScene({0, 0});
    const QPointF connect = item("connectMessagesButton")->mapToScene({0, 0});
    EXPECT_TRUE(choose.y() < connect.y() || (choose.y() == connect.y() && choose.x() < connect.x()));
    const QStringList texts = visibleTexts(root);
    EXPECT_TRUE(texts.contains("Connect a Messages database"));
    EXPECT_TRUE(texts.contains("You connect"));
    EXPECT_TRUE(texts.contains("Local model only"));
    EXPECT_TRUE(texts.contains("Undo anytime"));
    EXPECT_TRUE(isShown(root, "chooseConversationPlaceholder"));
    for (const QString& text : texts) EXPECT_FALSE(text.contains("this Mac")) << text.toStdString();
    shoot("messages-no-database");

    // Connecting to a missing file: the error card, in Linux words, with the way to another copy;
    // a missing file is not a question of access.
    press("connectMessagesButton");
    waitFor([&] { return isShown(root, "accessErrorCard"); });
    EXPECT_EQ(textOf(root, "accessErrorTitle"), "Messages database not available");
    EXPECT_FALSE(visibleTexts(root).contains("Messages access needed"));
    EXPECT_FALSE(textOf(root, "accessErrorMessage").isEmpty());
    EXPECT_FALSE(textOf(root, "accessErrorMessage").contains("this Mac"));
    EXPECT_EQ(textOf(root, "chooseDatabaseAfterErrorButton"), QString::fromUtf8("Choose Messages database\u2026"));
    shoot("messages-access-error");

    // The copy is chosen in the desktop's file dialog, which opens where the usual database would
    // be (the home folder when that folder is missing); the companion reads it at once.
    press("chooseDatabaseAfterErrorButton");
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
    chooseInFileDialog({QString::fromStdString(database.string())});
    waitFor([&] { return isShown(root, "conversationList"); });
    EXPECT_EQ(home.defaults->string(app::MessagesFacet::kDatabasePathKey), database.string());
    EXPECT_EQ(textOf(root, "databasePath"), QString::fromStdString(database.string()));

    // It stays connected: the next opening reads it without asking.
    harness.closeAll();
    ASSERT_NE(show(), nullptr);
    waitFor([&] { return isShown(root, "conversationList"); });
    EXPECT_FALSE(isShown(root, "connectCard"));

    // When it has gone, the companion says so and offers to choose it again.
    harness.closeAll();
    std::filesystem::rename(database, database.string() + ".moved");
    ASSERT_NE(show(), nullptr);
    waitFor([&] { return isShown(root, "accessErrorCard"); });
    EXPECT_EQ(textOf(root, "accessErrorMessage"),
              "The Messages database you chose is no longer there. Choose it again, or choose another copy.");
    // The path is named once, under the sentence.
    waitFor([&] { return !facet().databaseFound(); });
    EXPECT_EQ(textOf(item("accessErrorCard"), "databasePathLabel"), "Velmora Local found no file at:");
    EXPECT_EQ(textOf(item("accessErrorCard"), "databasePath"), QString::fromStdString(database.string()));
    EXPECT_TRUE(isShown(root, "chooseDatabaseAfterErrorButton"));
    shoot("messages-chosen-database-gone");
    std::filesystem::rename(database.string() + ".moved", database);
    press("tryAgainButton");
    waitFor([&] { return isShown(root, "conversationList"); });
}

TEST_F(MessagesView, TheConnectCardsChooserReadsTheChosenCopyAtOnce) {
    facet().chooseDatabase(QString());
    ASSERT_NE(show(), nullptr);
    ASSERT_TRUE(isShown(root, "connectCard"));
    EXPECT_EQ(textOf(root, "chooseDatabaseButton"), QString::fromUtf8("Choose Messages database\u2026"));
    press("chooseDatabaseButton");
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    // A dialog closed without a choice changes nothing.
    QMetaObject::invokeMethod(dialog, "reject");
    harness.settle();
    EXPECT_TRUE(isShown(root, "connectCard"));
    EXPECT_EQ(controller().accessState().kind, MessagesCompanionController::AccessState::Kind::notConnected);

    press("chooseDatabaseButton");
    chooseInFileDialog({QString::fromStdString(database.string())});
    waitFor([&] { return isShown(root, "conversationList"); });
    EXPECT_FALSE(isShown(root, "connectCard"));
    EXPECT_EQ(textOf(root, "databasePath"), QString::fromStdString(database.string()));
    EXPECT_EQ(home.defaults->string(app::MessagesFacet::kDatabasePathKey), database.string());
}

// A connect that fails says once what to do, and its card names the file tried: the usual path
// while nothing is there, else the copy the user chose (never the usual path instead).
TEST_F(MessagesView, AFailedConnectSaysOnceWhatToDoAndNamesTheFileTried) {
    velmora::test::ScopedEnvironment homeFolder("HOME", (home.folder / "home").c_str());
    facet().chooseDatabase(QString());
    const QString usual = facet().defaultDatabasePath();
    ASSERT_FALSE(std::filesystem::exists(usual.toStdString()));
    ASSERT_NE(show(1366, 704), nullptr);
    QQuickItem* card = item("accessErrorCard");
    ASSERT_NE(card, nullptr);
    // How often the screen shows this part of a sentence.
    const auto shown = [&](const QString& part) {
        qsizetype count = 0;
        for (const QString& text : visibleTexts(root)) count += text.count(part);
        return count;
    };
    const QString instruction = "Choose a copy of chat.db";
    const auto failed = [&] {
        return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::failed;
    };

    press("connectMessagesButton");
    waitFor([&] { return failed() && isShown(root, "accessErrorCard"); });
    EXPECT_EQ(shown(instruction), 1);
    EXPECT_EQ(shown(usual), 1);
    EXPECT_EQ(shown("~/Library"), 0);
    EXPECT_EQ(textOf(card, "databasePathLabel"), "Velmora Local found no file at:");
    EXPECT_EQ(textOf(card, "databasePath"), usual);
    harness.screenshot(root->window(), "messages-connect-failed-no-file");

    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"not a database", [](const std::filesystem::path& path) { std::ofstream(path) << "just some text"; }},
        {"not a regular file", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    std::filesystem::create_directories(home.folder / "chosen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = home.folder / "chosen" / (std::string(c.name) + ".db");
        c.make(copy);
        const QString chosen = QString::fromStdString(copy.string());
        const auto namesTheCopy = [&] {
            EXPECT_EQ(textOf(card, "databasePathLabel"), "Velmora Local tried this file:");
            EXPECT_EQ(textOf(card, "databasePath"), chosen);
            EXPECT_EQ(shown(chosen), 1);
            EXPECT_EQ(shown(usual), 0);
            EXPECT_EQ(shown("Library/Messages/chat.db"), 0);
            EXPECT_EQ(shown(instruction), 1);
            EXPECT_EQ(shown("version"), 0);
        };
        press("chooseDatabaseAfterErrorButton");
        chooseInFileDialog({chosen});
        waitFor([&] { return failed() && facet().databaseFound() && textOf(card, "databasePath") == chosen; });
        namesTheCopy();
        harness.screenshot(root->window(), QStringLiteral("messages-connect-failed-%1").arg(QString(c.name).replace(' ', '-')));

        press("tryAgainButton");
        waitFor(failed);
        namesTheCopy();
    }
}

// A database at the usual place (a whole Library folder copied from a Mac): connecting leads,
// a copy elsewhere can still be chosen, and connecting reads the usual place.
TEST_F(MessagesView, WithADatabaseAtTheUsualPlaceConnectingLeads) {
    velmora::test::ScopedEnvironment homeFolder("HOME", (home.folder / "home").c_str());
    const auto usual = home.folder / "home" / "Library" / "Messages" / "chat.db";
    std::filesystem::create_directories(usual.parent_path());
    writeShortFixture(usual);
    facet().chooseDatabase(QString());
    ASSERT_EQ(facet().databasePath(), QString::fromStdString(usual.string()));
    ASSERT_NE(show(), nullptr);
    waitFor([&] { return facet().databaseFound(); });
    EXPECT_EQ(textOf(root, "databasePathLabel"), "Velmora Local reads this Messages database:");
    EXPECT_FALSE(isShown(root, "chooseDatabaseButton"));
    EXPECT_TRUE(isShown(root, "chooseCopyButton"));
    EXPECT_EQ(textOf(root, "chooseCopyButton"), QString::fromUtf8("Choose a copy\u2026"));
    EXPECT_EQ(item("connectMessagesButton")->property("kind"), "prominent");
    shoot("messages-usual-database");
    press("connectMessagesButton");
    waitFor([&] { return isShown(root, "conversationList"); });
    EXPECT_EQ(controller().conversations().size(), 1u);
}

// Two threads of one number copied from an old database: each row reads apart, numbers as
// sign-in writes them; the default range holds none of their messages, so the card says so and
// offers the range that does, and the analysis then finds the patterns.
TEST_F(MessagesView, OldThreadsOfOneNumberReadApartAndTheCardOffersTheRangeThatHoldsThem) {
    const auto old = home.folder / "old" / "chat.db";
    std::filesystem::create_directories(old.parent_path());
    std::int64_t single = 0, longer = 0;
    {
        ChatDatabase db(old);
        db.begin();
        const auto handle = db.addHandle("+15555550101");
        const std::int64_t march2017 = 511000000;  // seconds after 2001: early March 2017
        single = db.addChat(std::nullopt, "+15555550101", {handle});
        db.addMessage(single, {true, march2017 - 86400 * 30, "Old hello", {}});
        longer = db.addChat(std::nullopt, "+15555550101", {handle});
        for (int i = 0; i < 24; ++i) db.addMessage(longer, {true, march2017 - 3600 * (24 - i), kSent[i % 6], {}});
        db.commit();
    }
    contacts->status = velmora::messages::ContactsAuthorization::denied;
    facet().chooseDatabase(QString::fromStdString(old.string()));
    ASSERT_NE(show(), nullptr);
    waitFor([&] { return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::connected; });
    const QString first = textOf(root, "conversationRowTitle." + QString::number(single));
    const QString second = textOf(root, "conversationRowTitle." + QString::number(longer));
    EXPECT_TRUE(first.startsWith("+1 (555) 555-0101 \u00b7 ")) << first.toStdString();
    EXPECT_TRUE(second.startsWith("+1 (555) 555-0101 \u00b7 ")) << second.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(accessibleName(root, "conversationRow." + QString::number(longer)), second);

    click(item("conversationRow." + QString::number(longer)));
    harness.settle();
    EXPECT_EQ(textOf(root, "analysisConversationTitle"), second);
    EXPECT_EQ(controller().selectedWindow(), relationships::RelationshipReplayWindow::oneYear);
    ASSERT_TRUE(isShown(root, "windowHint"));
    EXPECT_TRUE(textOf(root, "windowHintText").startsWith("Nothing in this range: this thread's last message is from "));
    EXPECT_EQ(textOf(root, "useWindowButton"), "Use All time");
    shoot("messages-old-thread-range");
    press("useWindowButton");
    EXPECT_EQ(controller().selectedWindow(), relationships::RelationshipReplayWindow::allTime);
    EXPECT_FALSE(isShown(root, "windowHint"));
    press("analyzeButton");
    waitFor([&] { return controller().draft().has_value() || !controller().isAnalyzing(); });
    ASSERT_TRUE(controller().draft().has_value()) << controller().notice().value_or("");
    EXPECT_EQ(controller().draft()->analyzedSentMessageCount, 24);
}

TEST_F(MessagesView, ContactNamesAreAskedForByHandWhenNothingAsksByItself) {
    contacts->status = velmora::messages::ContactsAuthorization::notDetermined;
    contacts->grantsAccess = true;
    // With a thread to map, the companion asks for contact names by itself; with only a short one
    // it waits for the user.
    const auto shortDatabase = home.folder / "short" / "chat.db";
    std::filesystem::create_directories(shortDatabase.parent_path());
    writeShortFixture(shortDatabase);
    facet().chooseDatabase(QString::fromStdString(shortDatabase.string()));
    ASSERT_NE(show(), nullptr);
    // The chosen copy is read as the companion opens.
    waitFor([&] { return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::connected; });
    EXPECT_EQ(controller().contactsAccessState().kind, velmora::messages::MacMessagesContactsAccessState::Kind::notRequested);
    ASSERT_TRUE(isShown(root, "showContactNamesButton"));
    EXPECT_EQ(textOf(root, "showContactNamesButton"), "Show Contact names & photos");
    press("showContactNamesButton");
    waitFor([&] {
        return controller().contactsAccessState().kind == velmora::messages::MacMessagesContactsAccessState::Kind::available;
    });
    EXPECT_TRUE(isShown(root, "contactNamesOn"));
    EXPECT_FALSE(isShown(root, "showContactNamesButton"));
    const auto maya = controller().conversations()[0].id;
    EXPECT_EQ(textOf(root, "conversationRowTitle." + QString::number(maya)), "Maya Hale");
    shoot("messages-contact-names");
}

// Most desktops keep no .vcf file in the contacts folder. The companion looks once, by itself,
// and then says there are none and where to put them; it does not ask again and again.
TEST_F(MessagesView, WithoutContactFilesContactsAreAskedOnceAndTheControlSaysWhereToPutThem) {
    const auto data = home.folder / "empty-data";
    std::filesystem::create_directories(data / "contacts");
    auto source = std::make_shared<CountingContactsSource>(data);
    facet().setContactsSource(source);
    facet().chooseDatabase(QString::fromStdString(database.string()));
    show();
    press("connectMessagesButton");
    waitFor([&] { return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::connected; });
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) harness.settle(5);
    EXPECT_EQ(source->requests.load(), 1);
    const auto state = controller().contactsAccessState();
    EXPECT_EQ(state.kind, velmora::messages::MacMessagesContactsAccessState::Kind::unavailable);
    EXPECT_NE(state.message.find("No contact files"), std::string::npos) << state.message;
    EXPECT_NE(state.message.find((data / "contacts").string()), std::string::npos) << state.message;
    EXPECT_EQ(state.message.find("off"), std::string::npos) << state.message;
    EXPECT_TRUE(isShown(root, "contactsUnavailableText"));
    EXPECT_EQ(textOf(root, "contactsUnavailableText").toStdString(), state.message);
    EXPECT_FALSE(isShown(root, "showContactNamesButton"));
    EXPECT_FALSE(controller().isAnalyzing());
    shoot("messages-no-contact-files");

    // Once the address book is there, trying again reads it.
    std::ofstream(data / "contacts" / "book.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Maya Hale\r\nTEL:+12025550143\r\nEND:VCARD\r\n";
    press("contactsTryAgainUnavailableButton");
    waitFor([&] {
        return controller().contactsAccessState().kind == velmora::messages::MacMessagesContactsAccessState::Kind::available;
    });
    EXPECT_EQ(source->requests.load(), 2);
    const auto maya = controller().conversations()[0].id;
    EXPECT_EQ(textOf(root, "conversationRowTitle." + QString::number(maya)), "Maya Hale");
}

// A contact's picture written into the card itself (base64, as desktop address books and phones
// export it) shows on the conversation instead of the initials.
TEST_F(MessagesView, AContactPictureInTheAddressBookShowsOnTheConversation) {
    const auto data = home.folder / "photo-data";
    std::filesystem::create_directories(data / "contacts");
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 60));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Maya Hale\r\nTEL:+12025550143\r\nPHOTO;ENCODING=b;TYPE=PNG:";
    const std::string encoded = png.toBase64().toStdString();
    for (std::size_t i = 0; i < encoded.size(); i += 60) card += (i ? "\r\n " : "") + encoded.substr(i, 60);
    card += "\r\nEND:VCARD\r\n";
    std::ofstream(data / "contacts" / "book.vcf") << card;
    facet().setContactsSource(std::make_shared<app::VCardContactsSource>(data));
    facet().chooseDatabase(QString::fromStdString(database.string()));
    show();
    press("connectMessagesButton");
    waitFor([&] {
        return controller().contactsAccessState().kind == velmora::messages::MacMessagesContactsAccessState::Kind::available;
    });
    const auto maya = controller().conversations()[0].id;
    QObject* row = findNamed(root, "conversationRow." + QString::number(maya));
    ASSERT_NE(row, nullptr);
    QObject* initials = row->findChild<QObject*>("avatarInitials");
    ASSERT_NE(initials, nullptr);
    EXPECT_FALSE(initials->property("visible").toBool()) << "the contact's picture stands in for the initials";
    shoot("messages-contact-picture");
}

TEST_F(MessagesView, TheConversationListSelectsAConversationAndFillsTheForm) {
    connectWithoutContacts();
    EXPECT_TRUE(isShown(root, "conversationList"));
    // The conversations show at once, and none is chosen for the user.
    EXPECT_TRUE(isShown(root, "conversationRows"));
    EXPECT_FALSE(controller().selectedConversationID().has_value());
    EXPECT_TRUE(isShown(root, "chooseConversationPlaceholder"));
    // Without contact names the unnamed group is named by its people's handles, not "chat88".
    const auto& listed = controller().conversations();
    const auto group = std::find_if(listed.begin(), listed.end(), [](const auto& c) { return c.displayTitle == "chat88"; });
    ASSERT_NE(group, listed.end());
    EXPECT_EQ(textOf(root, "conversationRowTitle." + QString::number(group->id)), "+12025550111, +12025550112");
    shoot("messages-conversations-listed");
    EXPECT_EQ(controller().contactsAccessState().kind, velmora::messages::MacMessagesContactsAccessState::Kind::denied);
    EXPECT_TRUE(isShown(root, "openContactsSettingsButton"));
    EXPECT_EQ(textOf(root, "openContactsSettingsButton"), "Open contacts folder");
    // No contacts and nobody saved: the people map cannot start.
    EXPECT_FALSE(item("peopleMapButton")->isEnabled());
    EXPECT_FALSE(controller().hasAutomaticallyBuiltPeopleMap());

    // The disclosure folds the list away and brings it back.
    press("fineTuneDisclosure");
    EXPECT_FALSE(isShown(root, "conversationRows"));
    press("fineTuneDisclosure");
    EXPECT_TRUE(isShown(root, "conversationRows"));
    ASSERT_GE(controller().conversations().size(), 5u);
    const auto jordan = controller().conversations()[1].id;
    harness.settle();
    click(item("conversationRow." + QString::number(jordan)));
    harness.settle();
    EXPECT_EQ(controller().selectedConversationID(), jordan);
    // The chosen row's check mark grows in from its centre; the others show none.
    QObject* mark = findNamed(item("conversationRow." + QString::number(jordan)), "selectedCheckMark");
    ASSERT_NE(mark, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(mark->property("scale").toReal() - 1) < 0.02, 3000);
    EXPECT_TRUE(mark->property("visible").toBool());
    EXPECT_TRUE(isShown(item("conversationRow." + QString::number(jordan)), "selectedRowShadow"));
    const auto other = controller().conversations()[0].id;
    EXPECT_FALSE(isShown(item("conversationRow." + QString::number(other)), "selectedCheckMark"));
    harness.screenshot(root->window(), "messages-conversation-selected");
    EXPECT_TRUE(isShown(root, "analysisCard"));
    EXPECT_EQ(textOf(root, "analysisConversationTitle"), "jordan@example.com");
    EXPECT_FALSE(item("connectPersonButton")->isEnabled());
    EXPECT_EQ(textOf(root, "connectPersonButton"), "Connect this person");

    // A one-letter name keeps the connect button off; two letters turn it on.
    controller().setPersonName(" J ");
    harness.settle();
    EXPECT_FALSE(item("connectPersonButton")->isEnabled());
    EXPECT_EQ(textOf(root, "bridgeName"), "J");
    controller().setPersonName("Jo");
    harness.settle();
    EXPECT_TRUE(item("connectPersonButton")->isEnabled());

    // The search narrows the list; nothing matching leaves it empty.
    controller().setSearchText("jordan");
    harness.settle();
    EXPECT_EQ(item("conversationRows")->property("count").toInt(), 1);
    shoot("messages-conversation-list");
    controller().setSearchText("nobody");
    harness.settle();
    EXPECT_EQ(item("conversationRows")->property("count").toInt(), 0);
    controller().setSearchText("");

    // Saving the link: the person is saved and the button now updates them.
    press("connectPersonButton");
    ASSERT_EQ(people().peopleValue().size(), 1u);
    EXPECT_EQ(people().peopleValue()[0].name, "Jo");
    EXPECT_EQ(people().peopleValue()[0].messagesConversationID, jordan);
    EXPECT_EQ(textOf(root, "connectPersonButton"), "Update this person");
    EXPECT_FALSE(textOf(root, "noticeText").isEmpty());
}

TEST_F(MessagesView, AnAnalysisShowsProgressCanBeStoppedAndTheListStaysUsable) {
    connectWithoutContacts();
    auto held = std::make_shared<HeldSource>(std::make_shared<velmora::messages::MacMessagesReader>(database));
    controller().setSource(held);
    controller().connect();
    waitFor([&] { return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::connected; });
    controller().selectConversation(controller().conversations()[0].id);
    harness.settle();
    press("analyzeButton");
    EXPECT_TRUE(controller().isAnalyzing());
    EXPECT_FALSE(item("analyzeButton")->isEnabled());
    EXPECT_EQ(textOf(root, "analyzeButton"), QString::fromUtf8("Finding your patterns\u2026"));
    EXPECT_TRUE(isShown(root, "stopSingleAnalysisButton"));
    EXPECT_TRUE(isShown(root, "analysisProgress"));
    // The list answers while the read waits: it folds away and comes back.
    EXPECT_TRUE(isShown(root, "conversationRows"));
    press("fineTuneDisclosure");
    EXPECT_FALSE(isShown(root, "conversationRows"));
    press("fineTuneDisclosure");
    EXPECT_TRUE(isShown(root, "conversationRows"));
    shoot("messages-analysis-running");

    press("stopSingleAnalysisButton");
    EXPECT_FALSE(controller().isAnalyzing());
    EXPECT_EQ(textOf(root, "noticeText"), "Analysis stopped. Nothing was kept.");
    held->release();
    harness.settle(20);
    // The late result is dropped.
    EXPECT_EQ(controller().draft(), std::nullopt);
    EXPECT_TRUE(isShown(root, "analysisCard"));
}

TEST_F(MessagesView, AHeardNameTheWindowAndTheRoleMenusSetWhatIsSavedAndClearSavedRemovesIt) {
    // The user mentioned Jordan in a private chat: the companion lists the name as heard.
    records::ChatBubble said;
    said.id = "said-1";
    said.role = records::BubbleRole::user;
    said.text = "I had dinner with Jordan yesterday and it felt easy again.";
    home.model().workspace()->publishMessages({said});
    connectWithoutContacts();
    // The heard names are worked out on a worker after the messages change.
    waitFor([&] { return isShown(root, "connectMention.Jordan"); });
    ASSERT_TRUE(isShown(root, "namesHeard"));
    const auto jordan = controller().conversations()[1].id;
    ASSERT_EQ(controller().conversations()[1].displayTitle, "jordan@example.com");

    // "Connect" on the heard name opens the thread that carries it, with the name filled in.
    press("connectMention.Jordan");
    EXPECT_EQ(controller().selectedConversationID(), jordan);
    EXPECT_EQ(controller().personName(), "Jordan");
    EXPECT_TRUE(isShown(root, "analysisCard"));
    EXPECT_EQ(textOf(root, "noticeText"), "Review this thread, then confirm the name before saving any link to Jordan.");

    // The window picker chooses how far back the analysis reads.
    EXPECT_TRUE(item("window.oneYear")->property("chosen").toBool());
    click(item("window.allTime"));
    harness.settle();
    EXPECT_EQ(controller().selectedWindow(), relationships::RelationshipReplayWindow::allTime);
    EXPECT_TRUE(item("window.allTime")->property("chosen").toBool());
    EXPECT_FALSE(item("window.oneYear")->property("chosen").toBool());

    // The form's role menu sets the role the person is saved with.
    chooseRole("personRoleMenu", "family");
    EXPECT_EQ(controller().selectedRelationshipRole(), relationships::RelationshipRole::family);
    EXPECT_EQ(textOf(root, "personRoleMenu"), "Family");
    shoot("messages-heard-name-connected");
    press("connectPersonButton");
    ASSERT_EQ(people().peopleValue().size(), 1u);
    EXPECT_EQ(people().peopleValue()[0].name, "Jordan");
    EXPECT_EQ(people().peopleValue()[0].messagesConversationID, jordan);
    EXPECT_EQ(people().peopleValue()[0].relationshipRole, relationships::RelationshipRole::family);
    // Connected, the name is no longer only heard, once the names are worked out again.
    waitFor([&] { return !people().isSaving() && !isShown(root, "connectMention.Jordan"); });

    // The saved person's role menu changes the stored role.
    const QString id = QString::fromStdString(people().peopleValue()[0].id);
    chooseRole("savedRoleMenu." + id, "coworker");
    EXPECT_EQ(people().peopleValue()[0].relationshipRole, relationships::RelationshipRole::coworker);
    EXPECT_EQ(textOf(root, "noticeText"), "Tolva will remember Jordan as coworker.");

    // "Clear saved" asks first; confirmed, every saved person goes.
    ASSERT_TRUE(isShown(root, "clearSavedButton"));
    press("clearSavedButton");
    ASSERT_TRUE(isShown(root, "clearConfirmation.title"));
    press("clearConfirmation.cancel");
    EXPECT_FALSE(isShown(root, "clearConfirmation.title"));
    EXPECT_EQ(people().peopleValue().size(), 1u);
    press("clearSavedButton");
    press("clearConfirmation.confirm");
    // A clearing is shown once its write has ended.
    waitFor([&] { return !people().isSaving(); });
    EXPECT_TRUE(people().peopleValue().empty());
    EXPECT_FALSE(isShown(root, "savedPerson." + id));
    EXPECT_FALSE(isShown(root, "clearSavedButton"));
}

TEST_F(MessagesView, ThePeopleMapIsBuiltByHandAndTryAgainReadsContactsOnceAllowed) {
    connectWithoutContacts();
    ASSERT_EQ(controller().contactsAccessState().kind, velmora::messages::MacMessagesContactsAccessState::Kind::denied);
    // With a saved person the map can be built by hand, although contacts were refused.
    EXPECT_FALSE(item("peopleMapButton")->isEnabled());
    ASSERT_TRUE(people().saveRelationshipPerson("Maya", {}, controller().conversations()[0].id, {}, std::nullopt));
    waitFor([&] { return !people().isSaving(); });
    harness.settle();
    ASSERT_TRUE(item("peopleMapButton")->isEnabled());
    EXPECT_EQ(textOf(root, "peopleMapButton"), "Build my people map");
    press("peopleMapButton");
    EXPECT_TRUE(controller().hasAutomaticallyBuiltPeopleMap());
    waitFor([&] { return controller().isShowingBatchResults() && !controller().isAnalyzing(); });
    EXPECT_TRUE(isShown(root, "batchResultsCard"));

    // Access granted in the meantime: "Try again" reads the contact names.
    ASSERT_TRUE(isShown(root, "contactsTryAgainButton"));
    contacts->status = velmora::messages::ContactsAuthorization::authorized;
    press("contactsTryAgainButton");
    waitFor([&] {
        return controller().contactsAccessState().kind == velmora::messages::MacMessagesContactsAccessState::Kind::available;
    });
    EXPECT_TRUE(isShown(root, "contactNamesOn"));
    EXPECT_FALSE(isShown(root, "contactsTryAgainButton"));
    const auto jordan = controller().conversations()[1].id;
    EXPECT_EQ(textOf(root, "conversationRowTitle." + QString::number(jordan)), "Jordan Vale");
}

TEST_F(MessagesView, TheReviewTogglesInsightsAndDiscardReturnsToTheCard) {
    connectWithoutContacts();
    controller().selectConversation(controller().conversations()[0].id);
    harness.settle();
    press("analyzeButton");
    waitFor([&] { return controller().draft().has_value(); });
    EXPECT_TRUE(isShown(root, "replayReview"));
    const auto& insights = controller().draft()->insights;
    ASSERT_GE(insights.size(), 2u);
    EXPECT_EQ(controller().selectedInsightIDs().size(), insights.size());
    EXPECT_EQ(textOf(root, "roleExplanation"), "Tolva made a private suggestion from your words. Confirm or change it.");

    const QString first = "insightCard." + QString::fromStdString(insights[0].id);
    press(first);
    EXPECT_EQ(controller().selectedInsightIDs().count(insights[0].id), 0u);
    // The scale overshoots on its way (OutBack): it is at rest when two reads apart agree.
    waitFor([&] {
        const double before = item(first)->scale();
        harness.settle(50);
        return std::abs(before - 0.985) < 0.001 && std::abs(item(first)->scale() - 0.985) < 0.001;
    });
    controller().setPersonName("Maya");
    harness.settle();
    EXPECT_TRUE(item("saveReplayButton")->isEnabled());
    shoot("messages-review");
    press(first);
    EXPECT_EQ(controller().selectedInsightIDs().count(insights[0].id), 1u);

    // With every insight left out the save button is off.
    for (const auto& insight : insights) controller().setInsight(QString::fromStdString(insight.id), false);
    harness.settle();
    EXPECT_FALSE(item("saveReplayButton")->isEnabled());
    press("discardDraftButton");
    EXPECT_FALSE(controller().draft().has_value());
    EXPECT_TRUE(isShown(root, "analysisCard"));
}

TEST_F(MessagesView, BatchResultsStartByThemselvesWithContactsAndKeepTheIncludedPeople) {
    facet().chooseDatabase(QString::fromStdString(database.string()));
    show();
    press("connectMessagesButton");
    waitFor([&] { return controller().isShowingBatchResults(); });
    EXPECT_TRUE(controller().hasAutomaticallyBuiltPeopleMap());
    EXPECT_TRUE(isShown(root, "batchResultsCard"));
    const auto& candidates = controller().peopleMapCandidates();
    ASSERT_EQ(candidates.size(), 2u);  // the group and the short thread are not eligible
    EXPECT_TRUE(textOf(root, "batchHeaderLine").startsWith("2 familiar one-to-one threads are ready. "));
    EXPECT_EQ(textOf(root, "peopleMapButton"), "Refresh my people map");
    EXPECT_TRUE(isShown(root, "keepConstellationButton"));
    shoot("messages-batch-results");

    // Leaving everybody out hides the save button; taking one back shows it.
    for (const auto& c : candidates) press("includeToggle." + QString::number(c.id()));
    EXPECT_FALSE(isShown(root, "keepConstellationButton"));
    const auto kept = candidates[0].id();
    press("includeToggle." + QString::number(kept));
    EXPECT_TRUE(isShown(root, "keepConstellationButton"));
    // The row's role menu sets the role the person is kept with.
    const QString roleMenu = "candidateRoleMenu." + QString::number(kept);
    chooseRole(roleMenu, "family");
    EXPECT_EQ(controller().peopleMapCandidates()[0].selectedRelationshipRole, relationships::RelationshipRole::family);
    EXPECT_EQ(textOf(root, roleMenu), "Family");
    press("keepConstellationButton");
    ASSERT_EQ(people().peopleValue().size(), 1u);
    EXPECT_EQ(people().peopleValue()[0].messagesConversationID, kept);
    EXPECT_EQ(people().peopleValue()[0].relationshipRole, relationships::RelationshipRole::family);
    // The card stays with its candidates; the saved person is listed below it.
    EXPECT_TRUE(isShown(root, "batchResultsCard"));
    EXPECT_TRUE(isShown(root, "inTolvaBadge"));
    EXPECT_TRUE(isShown(root, "savedPerson." + QString::fromStdString(people().peopleValue()[0].id)));

    // Review opens that conversation's draft with the role chosen on the row.
    press("reviewCandidateButton." + QString::number(kept));
    EXPECT_FALSE(controller().isShowingBatchResults());
    EXPECT_TRUE(isShown(root, "replayReview"));
    EXPECT_EQ(controller().selectedConversationID(), kept);
}

TEST_F(MessagesView, ThePersonFormShowsPickedPhotosAndClearEmptiesThem) {
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(60 * i, 160, 220));
        const auto path = home.folder / "Pictures" / ("photo" + std::to_string(i) + ".png");
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
        files << QString::fromStdString(path.string());
    }
    connectWithoutContacts();
    controller().selectConversation(controller().conversations()[0].id);
    harness.settle();
    EXPECT_EQ(textOf(root, "photoBlockTitle"), "Add a few photos that feel like them");
    EXPECT_EQ(textOf(root, "choosePhotosButton"), "Choose");
    EXPECT_FALSE(isShown(root, "clearPhotosButton"));
    // Choose opens the picker on the picture formats the runtime decodes, a phone's HEIC photos among them.
    QObject* chooser = findNamed(root, "photoChooser");
    ASSERT_NE(chooser, nullptr);
    press("choosePhotosButton");
    EXPECT_TRUE(chooser->property("visible").toBool());
    const QString filter = chooser->property("nameFilters").toStringList().join(' ');
    for (const char* pattern : {"*.jpg", "*.png", "*.webp", "*.heic", "*.HEIC", "*.heif"}) EXPECT_TRUE(filter.contains(pattern)) << pattern;
    // The desktop's dialog, in the pictures folder.
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
              QDir(facet().picturesFolder().toLocalFile()).canonicalPath());
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.webp"));
    QMetaObject::invokeMethod(chooser, "reject");
    EXPECT_FALSE(chooser->property("visible").toBool());

    // A file outside the pictures folder could not be found again later: it is refused, and the
    // message line says why.
    press("choosePhotosButton");
    chooseInFileDialog({QString::fromStdString(database.string())});
    waitFor([&] { return controller().notice().has_value(); });
    EXPECT_EQ(textOf(root, "noticeText"),
              QStringLiteral("\u201cchat.db\u201d is not in your pictures folder (%1), so Tolva could not find it again "
                             "later. Move it there, then choose it again.")
                  .arg(facet().picturesFolder().toLocalFile()));
    EXPECT_TRUE(controller().photoAssetIdentifiers().empty());

    // The photos of the pictures folder join the form, worked out from their paths off the main thread.
    press("choosePhotosButton");
    chooseInFileDialog(files);
    waitFor([&] { return controller().photoAssetIdentifiers().size() == 3; });
    QStringList identifiers;
    for (const auto& identifier : controller().photoAssetIdentifiers()) identifiers << QString::fromStdString(identifier);
    ASSERT_EQ(identifiers.size(), 3);
    controller().setPersonName("Maya Hale");
    controller().setSelectedRelationshipRole(relationships::RelationshipRole::friend_);
    waitFor([&] { return facet().photoThumbnails().size() == 3; });
    EXPECT_EQ(textOf(root, "photoBlockTitle"), "3 private Photos connected");
    EXPECT_EQ(textOf(root, "choosePhotosButton"), "Add more");
    EXPECT_EQ(textOf(root, "bridgePhotos").isEmpty(), true);  // the endpoint's title is its child text
    EXPECT_EQ(item("identityBridge")->property("photoCount").toInt(), 3);
    EXPECT_FALSE(facet().photoThumbnails().value(identifiers[0]).toString().isEmpty());
    shoot("messages-person-form-photos");

    press("connectPersonButton");
    ASSERT_EQ(people().peopleValue().size(), 1u);
    EXPECT_EQ(people().peopleValue()[0].photoAssetIdentifiers.size(), 3u);
    const QString id = QString::fromStdString(people().peopleValue()[0].id);
    EXPECT_EQ(textOf(root, "connectionSummary"), QString::fromUtf8("Friend \u2022 Tolva chat + Messages \u2022 3 Photos"));
    EXPECT_TRUE(isShown(root, "visionControls." + id));
    EXPECT_TRUE(isShown(root, "getLocalVision." + id));
    // Without a photo model, "Get local vision" leads to the Models page.
    press("getLocalVision." + id);
    EXPECT_EQ(home.model().selectedTab(), app::AppModel::SignedInTab::models);

    press("clearPhotosButton");
    EXPECT_TRUE(controller().photoAssetIdentifiers().empty());
    EXPECT_EQ(textOf(root, "photoBlockTitle"), "Add a few photos that feel like them");
    // The saved person keeps its photos until saved again.
    EXPECT_EQ(people().peopleValue()[0].photoAssetIdentifiers.size(), 3u);

    // Forget asks first; Cancel keeps the person, the destructive action forgets them.
    press("forgetPerson." + id);
    EXPECT_TRUE(isShown(root, "forgetConfirmation.title"));
    EXPECT_EQ(textOf(root, "forgetConfirmation.title"), "Forget Maya Hale?");
    press("forgetConfirmation.cancel");
    EXPECT_EQ(people().peopleValue().size(), 1u);
    press("forgetPerson." + id);
    press("forgetConfirmation.confirm");
    // Gone once the people file and the vault are written.
    waitFor([&] { return !people().isSaving(); });
    EXPECT_TRUE(people().peopleValue().empty());
}

// The road of one replay: a database chosen through the controller, one conversation analysed,
// two insights approved, the person saved with them.
TEST_F(MessagesView, ChoosingADatabaseAnalysingAndApprovingTwoInsightsSavesThePersonAndTheNotes) {
    contacts->status = velmora::messages::ContactsAuthorization::denied;
    show();
    facet().useDatabase(&controller(), QUrl::fromLocalFile(QString::fromStdString(database.string())));
    waitFor([&] { return controller().accessState().kind == MessagesCompanionController::AccessState::Kind::connected; });
    const auto maya = controller().conversations()[0].id;
    controller().selectConversation(maya);
    harness.settle();
    controller().setPersonName("Maya");
    controller().setAliasesText("May, M.H.");
    harness.settle();
    press("analyzeButton");
    waitFor([&] { return controller().draft().has_value(); });
    const auto insights = controller().draft()->insights;
    ASSERT_GE(insights.size(), 3u);
    for (std::size_t i = 2; i < insights.size(); ++i) press("insightCard." + QString::fromStdString(insights[i].id));
    EXPECT_EQ(controller().selectedInsightIDs().size(), 2u);
    press("saveReplayButton");

    ASSERT_EQ(people().peopleValue().size(), 1u);
    const auto& person = people().peopleValue()[0];
    EXPECT_EQ(person.name, "Maya");
    EXPECT_EQ(person.messagesConversationID, maya);
    EXPECT_EQ(person.aliases, (std::vector<std::string>{"May", "M.H."}));
    const auto* source = people().relationshipReplaySource();
    ASSERT_NE(source, nullptr);
    std::set<std::string> titles;
    for (const auto& document : source->documents) {
        const auto& tags = document.tags;
        if (std::find(tags.begin(), tags.end(), "person-id-" + person.id) != tags.end()) titles.insert(document.title);
    }
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_FALSE(controller().draft().has_value());
    EXPECT_TRUE(isShown(root, "analysisCard"));
    EXPECT_TRUE(isShown(root, "understanding." + QString::fromStdString(person.id)));
    EXPECT_FALSE(textOf(root, "noticeText").isEmpty());
}

TEST_F(MessagesView, ARefusedSaveShowsTheReasonAndKeepsTheDraft) {
    connectWithoutContacts();
    controller().selectConversation(controller().conversations()[0].id);
    harness.settle();
    press("analyzeButton");
    waitFor([&] { return controller().draft().has_value(); });
    // Another person already carries the name.
    ASSERT_TRUE(people().saveRelationshipPerson("Maya", {}, 999, {}, std::nullopt));
    waitFor([&] { return !people().isSaving(); });
    controller().setPersonName("Maya");
    harness.settle();
    press("saveReplayButton");
    EXPECT_TRUE(controller().draft().has_value());
    EXPECT_TRUE(textOf(root, "noticeText").startsWith("That name or alias is already linked to Maya"))
        << textOf(root, "noticeText").toStdString();
    EXPECT_EQ(people().peopleValue().size(), 1u);
}

// The vault cannot be written: the review comes back as it was chosen and the confirmation goes.
TEST_F(MessagesView, AReplayWhoseWriteFailsGivesTheReviewBack) {
    connectWithoutContacts();
    controller().selectConversation(controller().conversations()[0].id);
    harness.settle();
    controller().setPersonName("Maya");
    press("analyzeButton");
    waitFor([&] { return controller().draft().has_value(); });
    const auto draft = *controller().draft();
    ASSERT_GE(draft.insights.size(), 2u);
    press("insightCard." + QString::fromStdString(draft.insights[0].id));
    const auto chosen = controller().selectedInsightIDs();
    const auto vaultFile = home.model().services().localDataVaultStore->encryptedVaultURL(
        home.model().workspace()->sessionOwnerKeys().front());
    std::filesystem::remove_all(vaultFile);
    std::filesystem::create_directories(vaultFile / "blocker");
    press("saveReplayButton");
    waitFor([&] { return !people().isSaving(); });
    ASSERT_TRUE(controller().draft().has_value());
    EXPECT_EQ(controller().draft()->insights.size(), draft.insights.size());
    EXPECT_EQ(controller().draft()->conversationID, draft.conversationID);
    EXPECT_EQ(controller().selectedInsightIDs(), chosen);
    EXPECT_TRUE(isShown(root, "replayReview"));
    EXPECT_FALSE(textOf(root, "noticeText").startsWith("Tolva now knows")) << textOf(root, "noticeText").toStdString();
    EXPECT_FALSE(textOf(root, "noticeText").isEmpty());
    EXPECT_TRUE(people().peopleValue().empty());
}

#ifdef VELMORA_SERVICE_PROGRAM
// A tiny Gemma 4 with its picture projector in place, read by the real inference service.
class VisionMessagesView : protected PrivateFolders, public MessagesView {
protected:
    VisionMessagesView()
        : MessagesView(ViewWorkspace::Options{{}, nullptr, false, [](app::AppServiceDependencies& d) {
              d.inferenceTransportOptions.emplace();
              d.inferenceTransportOptions->serviceExecutable = VELMORA_SERVICE_PROGRAM;
          }}) {}
    void installVisionModel() {
        const auto& descriptor = inference::LocalModelDescriptor::gemma4E2B();
        const auto file = home.folder / "models" / "Models" / descriptor.id / descriptor.fileName;
        std::filesystem::create_directories(file.parent_path());
        const lm::test::TinyModelSpec spec = lm::test::gemma4ChatModelSpec(true);
        lm::test::writeChatModel(file, spec);
        lm::test::TinyProjectorSpec tower;
        tower.textEmbedding = spec.embedding;
        tower.positionSlots = 128;  // room for the tokens one reading takes
        lm::test::buildTinyProjector(tower).write(file.parent_path() / "mmproj-model-f16.gguf");
    }
    // Presses the look button and waits for the reading it starts to end, however slowly the
    // machine runs it.
    void look(const QString& id) {
        const QString before = home.model().relationshipVisionMessage();
        press("lookLocally." + id);
        const auto ended = [&] {
            const QString message = home.model().relationshipVisionMessage();
            return home.model().activeRelationshipVisionPersonID().isNull() && message != before &&
                   message != QString::fromUtf8("Looking at one chosen photo locally\u2026");
        };
        QElapsedTimer clock;
        clock.start();
        while (!ended() && clock.elapsed() < 120000) harness.settle(1);
        harness.settle();
        ASSERT_TRUE(ended());
    }
    std::size_t storedDocuments() const {
        std::size_t count = 0;
        if (const auto& vault = home.model().workspace()->privateState().localDataVault) {
            for (const auto& source : vault->sources) count += source.documents.size();
        }
        return count;
    }
};

TEST_F(VisionMessagesView, LookLocallyDraftsWhatThePhotoShowsAndTheDraftIsDismissedOrSaved) {
    installVisionModel();
    people().photoReferences = std::make_shared<relationships::RelationshipPhotoReferenceService>(
        home.folder / "Pictures", home.folder / "data" / "VisionInput");
    const relationships::image::RGBImage picture{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 90)};
    platform::writeFileAtomically(home.folder / "Pictures" / "park.jpg", *relationships::image::encodeJPEG(picture, 90));
    const auto photo = people().photoReferences->localIdentifier(home.folder / "Pictures" / "park.jpg");
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {photo}, std::nullopt));
    // The first change reads the stored people first.
    waitFor([&] { return !people().isSaving(); });
    ASSERT_EQ(people().peopleValue().size(), 1u);
    const QString id = QString::fromStdString(people().peopleValue()[0].id);
    facet().chooseDatabase(QString());
    ASSERT_NE(show(), nullptr);
    ASSERT_TRUE(isShown(root, "lookLocally." + id));
    EXPECT_FALSE(isShown(root, "getLocalVision." + id));
    EXPECT_EQ(textOf(root, "lookLocally." + id), "Look locally");

    // Look locally: a draft of what the model saw, in view, not saved yet.
    look(id);
    const QString ready = "Draft ready from " + QString::fromStdString(inference::LocalModelDescriptor::gemma4E2B().displayName) +
                          ". Review it before saving.";
    ASSERT_EQ(home.model().relationshipVisionMessage(), ready) << home.model().errorMessage().toStdString();
    ASSERT_TRUE(isShown(root, "visionDraft." + id));
    EXPECT_EQ(textOf(root, "visionMessage." + id), ready);
    EXPECT_EQ(textOf(root, "lookLocally." + id), "Look again");
    shoot("messages-vision-draft");

    // Dismiss drops the draft and saves nothing.
    const std::size_t before = storedDocuments();
    press("dismissVisionDraft." + id);
    EXPECT_FALSE(isShown(root, "visionDraft." + id));
    EXPECT_TRUE(home.model().relationshipVisionDrafts().isEmpty());
    EXPECT_EQ(textOf(root, "visionMessage." + id), "Vision draft dismissed. Nothing was saved.");
    EXPECT_EQ(storedDocuments(), before);
    EXPECT_EQ(textOf(root, "lookLocally." + id), "Look locally");

    // Looked at again and saved: the note is stored and the person's card says so.
    look(id);
    ASSERT_TRUE(isShown(root, "visionDraft." + id));
    const QString observation = home.model().relationshipVisionDrafts().value(id).toMap()["observation"].toString();
    ASSERT_FALSE(observation.isEmpty());
    press("saveVisionDraft." + id);
    EXPECT_FALSE(isShown(root, "visionDraft." + id));
    EXPECT_EQ(textOf(root, "visionMessage." + id),
              "Saved the reviewed photo context for Ann. The image itself was not copied into Tolva.");
    // The saved note reaches the published vault after its write, which a loaded machine delays.
    waitFor([&] { return storedDocuments() == before + 1; });
    EXPECT_EQ(storedDocuments(), before + 1);
    const auto& vault = home.model().workspace()->privateState().localDataVault;
    ASSERT_TRUE(vault.has_value());
    bool stored = false;
    for (const auto& source : vault->sources) {
        for (const auto& document : source.documents) stored = stored || QString::fromStdString(document.body).contains(observation.left(40));
    }
    EXPECT_TRUE(stored);
    // The tiny model's random words come in scripts this machine's fonts may lack: Qt says so,
    // and nothing else may be said.
    QStringList others;
    for (const QString& warning : harness.takeWarnings()) {
        if (!warning.contains("OpenType support missing")) others << warning;
    }
    EXPECT_EQ(others, QStringList());
}
#endif

}  // namespace
}  // namespace velmora::ui::test
