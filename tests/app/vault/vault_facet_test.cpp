#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>
#include <fstream>
#include <latch>
#include <map>
#include <memory>

#include "../../vault/export_fixtures.h"
#include "../chat/chat_test_fixture.h"
#include "app/account/account_facet.h"
#include "app/people/people_facet.h"
#include "app/worker.h"
#include "app/vault/vault_facet.h"
#include "app/vault/vault_listing.h"
#include "app/workspace/workspace_facet.h"
#include "../worldmodel/world_model_fixtures.h"
#include "app_test_fixture.h"
#include "platform/atomic_file.h"
#include "vault/local_data_vault_store.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using vault::LocalDataVaultSourceKind;

vault::Date day(int n) { return vault::Date{std::chrono::hours(24 * (19000 + n))}; }

vault::LocalDataVaultSourceBackup source(const std::string& id, LocalDataVaultSourceKind kind, int documents,
                                         const std::string& title = "") {
    vault::LocalDataVaultSourceBackup s;
    s.id = id;
    s.kind = kind;
    s.title = title.empty() ? id : title;
    s.documentCount = documents;
    for (int i = 0; i < documents; ++i) {
        vault::LocalDataVaultDocument d;
        d.id = id + "-" + std::to_string(i);
        d.sourceID = id;
        d.sourceKind = kind;
        d.sourceTitle = s.title;
        d.title = id + " note " + std::to_string(i);
        d.preview = "preview";
        // Every third document has no date and sorts as the distant past.
        if (i % 3 != 2) d.updatedAt = day(i);
        s.documents.push_back(std::move(d));
    }
    return s;
}

std::vector<std::string> ids(const VaultListing& listing) {
    std::vector<std::string> out;
    for (const auto& d : listing.documents) out.push_back(d.id);
    return out;
}

TEST(VaultListing, SearchBrowseAndPickFollowTheTextAndTheSource) {
    vault::LocalDataVault v{"owner", day(0),
                            {source("mail", LocalDataVaultSourceKind::mail, 30, "Correspondence"),
                             source("memories", LocalDataVaultSourceKind::memories, 30, "Memories"),
                             source("empty", LocalDataVaultSourceKind::connectedApp, 0)}};
    vault::LocalDataVault noDocuments{"owner", day(0), {source("empty", LocalDataVaultSourceKind::mail, 0)}};
    vault::LocalDataVaultSearchIndex index(v);

    struct Case {
        const char* name;
        const vault::LocalDataVault* vault;
        std::string text;
        std::optional<std::string> picked;
        bool searchMode;
        std::string heading;
        std::size_t count;
        std::string showing;
        bool noMatches;
    };
    const std::vector<Case> table = {
        {"no vault, blank", nullptr, "", std::nullopt, false, "", 0, "", false},
        {"no vault, search", nullptr, "note", std::nullopt, true, "", 0, "", true},
        {"recent items", &v, "", std::nullopt, false, "Recent vault items", 6, "", false},
        {"blanks browse", &v, "  \n ", std::nullopt, false, "Recent vault items", 6, "", false},
        {"search lists eight", &v, "note", std::nullopt, true, "Search results", 8, "", false},
        {"search ignores the pick", &v, " mail ", std::string("memories"), true, "Search results", 8, "", false},
        {"mail caps at 24", &v, "", std::string("mail"), false, "Browse Correspondence", 24,
         "Showing 24 of 30 docs from this source. Search this source to inspect the rest.", false},
        {"memories cap at 40", &v, "", std::string("memories"), false, "Browse Memories", 30, "", false},
        {"gone source reads as all", &v, "", std::string("removed"), false, "Recent vault items", 6, "", false},
        {"picked source without documents", &v, "", std::string("empty"), false, "", 0, "", false},
        {"search of a vault without documents", &noDocuments, "anything", std::nullopt, true, "", 0, "", true},
    };
    for (const auto& c : table) {
        for (bool withIndex : {false, true}) {
            const auto* words = withIndex && c.vault == &v ? &index : nullptr;
            const auto listing = vaultListing(c.vault, words, c.text, c.picked);
            EXPECT_EQ(listing.searchMode, c.searchMode) << c.name;
            EXPECT_EQ(listing.heading, c.heading) << c.name;
            EXPECT_EQ(listing.documents.size(), c.count) << c.name;
            EXPECT_EQ(listing.showingLine, c.showing) << c.name;
            EXPECT_EQ(listing.noMatches, c.noMatches) << c.name;
        }
    }

    // Newest first; documents without a date come last, in their stored order.
    auto mail = vaultListing(&v, nullptr, "", std::string("mail"));
    EXPECT_EQ(ids(mail).front(), "mail-28");
    const auto memories = ids(vaultListing(&v, nullptr, "", std::string("memories")));
    EXPECT_EQ(std::vector<std::string>(memories.end() - 3, memories.end()),
              (std::vector<std::string>{"memories-23", "memories-26", "memories-29"}));
    EXPECT_EQ(ids(vaultListing(&v, &index, "", std::nullopt)).front(), "mail-28");
}

// A signed-in workspace over a test account server, with exports written in its folder.
struct VaultFixture {
    AppTestHome home;
    FakeAccountServer server;
    std::unique_ptr<Workspace> workspace;

    VaultFixture() {
        home.storeTokens();
        workspace = std::make_unique<Workspace>(home.dependencies(server.baseURL()),
                                                Workspace::Desktop{home.authenticator, [](const std::string&) {}});
        runTask(model().workspace()->bootstrapIfNeeded(true));
    }
    AppModel& model() { return workspace->appModel(); }
    VaultFacet& facet() { return *model().vault(); }
    std::string owner() { return model().workspace()->sessionOwnerKeys().front(); }
    fs::path vaultFile() {
        return vault::LocalDataVaultStore(nullptr, home.folder / "data" / "DataVaults").encryptedVaultURL(owner());
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::path path = home.folder / "exports" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void importChatExport(const fs::path& file) {
        runTask(facet().importExport(false, QUrl::fromLocalFile(QString::fromStdString(file.string()))));
    }
};

std::string manyConversations(int copies) {
    std::string two = vault::test::twoConversationsJSON();
    std::string inner = two.substr(1, two.size() - 2);
    std::string json = "[" + inner;
    for (int i = 1; i < copies; ++i) json += "," + inner;
    return json + "]";
}

TEST(VaultFacet, ChatExportImportFillsTheVaultAndAFailureLeavesItAsItWas) {
    VaultFixture f;
    ASSERT_EQ(f.model().phase(), AppModel::Phase::signedIn);
    EXPECT_FALSE(f.facet().hasVault());

    f.importChatExport(f.write("conversations.json", vault::test::twoConversationsJSON()));
    EXPECT_FALSE(f.model().isImportingLocalChatGPTData());
    EXPECT_EQ(f.model().localChatGPTImportMessage().toStdString(),
              "conversations.json is indexed locally. The original export was not copied into Tolva, nothing was "
              "analyzed during import, and only your active local model can interpret it when you ask.");
    ASSERT_TRUE(f.facet().hasLocalChatGPTUpload());
    ASSERT_EQ(f.facet().sources().size(), 1);
    const auto shelf = f.facet().sources().front().toMap();
    EXPECT_EQ(shelf.value("title").toString(), "Private ChatGPT");
    EXPECT_EQ(shelf.value("documentCount").toInt(), 2);
    EXPECT_TRUE(shelf.value("onThisDevice").toBool());
    EXPECT_FALSE(shelf.value("velmoraCloud").toBool());
    EXPECT_EQ(f.facet().importProgress(), 0);
    EXPECT_TRUE(f.facet().activeImport().isEmpty());
    const std::string stored = platform::readFile(f.vaultFile());

    struct Case {
        const char* name;
        QUrl url;
        std::string error;
    };
    const std::vector<Case> table = {
        {"not an export", QUrl::fromLocalFile(QString::fromStdString(f.write("list.txt", "milk\neggs\n").string())),
         "This file doesn't look like a ChatGPT export. Choose the ZIP from ChatGPT's data export, its "
         "conversations.json, or a text or Markdown transcript."},
        {"missing file", QUrl::fromLocalFile(QString::fromStdString((f.home.folder / "gone.json").string())),
         "The selected file could not be read."},
        {"not a local file", QUrl("https://example.com/conversations.json"), "The selected file could not be read."},
    };
    for (const auto& c : table) {
        runTask(f.facet().importExport(false, c.url));
        EXPECT_EQ(f.model().localChatGPTImportErrorMessage().toStdString(), c.error) << c.name;
        EXPECT_EQ(f.model().errorMessage().toStdString(), c.error) << c.name;
        EXPECT_TRUE(f.model().localChatGPTImportMessage().isNull()) << c.name;
        EXPECT_TRUE(platform::readFile(f.vaultFile()) == stored) << c.name;
        EXPECT_EQ(f.facet().sources().size(), 1) << c.name;
    }
}

TEST(VaultFacet, AStoppedImportChangesNothingAndReportsProgressWhileItRuns) {
    VaultFixture f;
    f.importChatExport(f.write("first.json", vault::test::twoConversationsJSON()));
    const std::string stored = platform::readFile(f.vaultFile());
    const auto big = f.write("conversations.json", manyConversations(20000));

    QSignalSpy progress(&f.facet(), &VaultFacet::importProgressChanged);
    auto task = f.facet().importExport(false, QUrl::fromLocalFile(QString::fromStdString(big.string())));
    EXPECT_EQ(f.facet().activeImport(), "chatgpt");
    EXPECT_TRUE(f.model().isImportingLocalChatGPTData());
    // A second import while one runs is refused rather than racing it for the vault file.
    runTask(f.facet().importExport(false, QUrl::fromLocalFile(QString::fromStdString(big.string()))));
    EXPECT_TRUE(f.model().isImportingLocalChatGPTData());
    f.facet().cancelImport();
    runTask(std::move(task));
    EXPECT_FALSE(f.model().isImportingLocalChatGPTData());
    EXPECT_EQ(f.model().localChatGPTImportErrorMessage(),
              "The import was stopped before it finished, so nothing was imported.");
    EXPECT_TRUE(f.model().errorMessage().isEmpty());  // the user's own stop raises no alert
    EXPECT_TRUE(platform::readFile(f.vaultFile()) == stored);
    EXPECT_GE(progress.count(), 2);  // started, then cleared at the end

    // Left to run, the same export is read with progress and lands.
    QList<double> fractions;
    QObject::connect(&f.facet(), &VaultFacet::importProgressChanged, [&] { fractions << f.facet().importProgress(); });
    f.importChatExport(big);
    EXPECT_EQ(f.facet().sources().front().toMap().value("documentCount").toInt(), 40000);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end() - 1));
}

// An unpacked message package with one sent message, "see you at 7", imported.
void importDiscordPackage(VaultFixture& f) {
    const fs::path package = f.home.folder / "exports" / "package";
    f.write("package/messages/index.json", R"({"111":"Direct Message with mira#1234"})");
    f.write("package/messages/c111/channel.json", vault::test::discordChannelJSON("111", "DM", nullptr, nullptr));
    f.write("package/messages/c111/messages.json",
            R"([{"ID":5,"Timestamp":"2024-05-02 09:00:00+00:00","Contents":"see you at 7","Attachments":""}])");
    runTask(f.facet().importExport(true, QUrl::fromLocalFile(QString::fromStdString(package.string()))));
}

TEST(VaultFacet, DiscordPackageImportsAndForgetRemovesIt) {
    VaultFixture f;
    importDiscordPackage(f);
    EXPECT_TRUE(f.model().localDiscordImportErrorMessage().isEmpty()) << f.model().localDiscordImportErrorMessage().toStdString();
    ASSERT_TRUE(f.facet().hasLocalDiscordImport());
    EXPECT_EQ(f.facet().localDiscordSource().toMap().value("id").toString(), "local-discord");

    runTask(f.facet().forgetDiscordImport());
    EXPECT_FALSE(f.facet().hasLocalDiscordImport());
    EXPECT_EQ(f.model().localDiscordImportMessage(), "Discord history was removed from this Mac.");
    EXPECT_TRUE(f.model().localDiscordImportErrorMessage().isNull());
    EXPECT_FALSE(vault::LocalDataVaultStore(nullptr, f.home.folder / "data" / "DataVaults").encryptedVaultURL(f.owner()).empty());
}

// A forget while a long import is still read: the import is added to the vault as the forget
// left it, so the forgotten source does not come back, on screen or on disk.
TEST(VaultFacet, AForgetDuringAnImportStaysForgotten) {
    VaultFixture f;
    importDiscordPackage(f);
    ASSERT_TRUE(f.facet().hasLocalDiscordImport());
    const auto export_ = f.write("conversations.json", vault::test::twoConversationsJSON());
    const auto files = f.model().workspace()->vaultFileWrites();
    // The vault's lock is held: the import, its export read, waits for it to write.
    std::unique_lock held(files->mutex);
    auto import = f.facet().importExport(false, QUrl::fromLocalFile(QString::fromStdString(export_.string())));
    auto forget = f.facet().forgetDiscordImport();
    // Long enough for a forget that does not wait for the lock.
    waitUntil([&] { return forget.isReady(); }, 300);
    held.unlock();
    runTask(std::move(forget));
    runTask(std::move(import));

    EXPECT_FALSE(f.facet().hasLocalDiscordImport()) << "the forgotten messages came back";
    EXPECT_TRUE(f.facet().hasLocalChatGPTUpload());
    const auto stored = f.model().services().localDataVaultStore->load(f.owner());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->firstSource(LocalDataVaultSourceKind::discord)) << "stored again";
    EXPECT_TRUE(stored->firstSource(LocalDataVaultSourceKind::localChatGPT));
}

// The world model follows the vault: each import's text becomes evidence, and once a source is
// forgotten no belief's explanation quotes it any longer.
TEST(VaultFacet, TheWorldModelFollowsEachImportAndForget) {
    VaultFixture f;
    f.importChatExport(f.write("conversations.json", vault::test::twoConversationsJSON()));
    EXPECT_TRUE(waitUntil([&] { return quotes(evidenceText(f.model()), "Where should we eat in Lisbon?"); }, 5000))
        << "the chat export's conversations are not in the world model";
    importDiscordPackage(f);
    ASSERT_TRUE(waitUntil([&] { return quotes(evidenceText(f.model()), "see you at 7"); }, 5000))
        << "the sent messages are not in the world model";

    // A belief resting on the sent message explains itself with it.
    addBeliefQuoting(f.model(), selfBelief("meets-at-seven", "Meets friends in the evening"), {"see you at 7"});
    ASSERT_TRUE(waitUntil([&] { return quotes(beliefExplanations(f.model()), "see you at 7"); }, 5000));

    runTask(f.facet().forgetDiscordImport());
    EXPECT_TRUE(waitUntil([&] { return !quotes(beliefExplanations(f.model()), "see you at 7"); }, 5000))
        << "the forgotten source is still quoted";
    EXPECT_FALSE(quotes(evidenceText(f.model()), "see you at 7"));
    EXPECT_TRUE(quotes(evidenceText(f.model()), "Where should we eat in Lisbon?"));
    const auto stored = f.model().services().personalWorldModelStore->load(f.owner());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->evidence.size(), f.model().workspace()->privateState().personalWorldModel->evidence.size())
        << "stored as published";
    EXPECT_EQ(stored->beliefs.size(), 1u) << "the belief itself stays, only its evidence went";
}

// The export finder's published fields as text: a flag is "scanning" or "", a list its file names.
std::map<std::string, std::string> exportFinder(const AppModel& m) {
    const auto names = [](const QVariantList& candidates) {
        QStringList out;
        for (const auto& candidate : candidates) out << candidate.toMap().value("fileName").toString();
        return out.join(",").toStdString();
    };
    return {{"isScanningLocalChatGPTFiles", m.isScanningLocalChatGPTFiles() ? "scanning" : ""},
            {"localChatGPTFileCandidates", names(m.localChatGPTFileCandidates())},
            {"localChatGPTScanMessage", m.localChatGPTScanMessage().toStdString()},
            {"localChatGPTImportMessage", m.localChatGPTImportMessage().toStdString()},
            {"localChatGPTImportErrorMessage", m.localChatGPTImportErrorMessage().toStdString()},
            {"isScanningLocalDiscordFiles", m.isScanningLocalDiscordFiles() ? "scanning" : ""},
            {"localDiscordFileCandidates", names(m.localDiscordFileCandidates())},
            {"localDiscordScanMessage", m.localDiscordScanMessage().toStdString()},
            {"localDiscordImportMessage", m.localDiscordImportMessage().toStdString()},
            {"localDiscordImportErrorMessage", m.localDiscordImportErrorMessage().toStdString()}};
}

// Every field of a finder that was reset: not scanning, nothing found, no text.
std::map<std::string, std::string> resetFinder() {
    std::map<std::string, std::string> fields;
    for (const char* name : {"isScanningLocalChatGPTFiles", "localChatGPTFileCandidates", "localChatGPTScanMessage",
                             "localChatGPTImportMessage", "localChatGPTImportErrorMessage", "isScanningLocalDiscordFiles",
                             "localDiscordFileCandidates", "localDiscordScanMessage", "localDiscordImportMessage",
                             "localDiscordImportErrorMessage"})
        fields[name] = "";
    return fields;
}

// A home whose Downloads hold a chat export and an unpacked message package, for the finder to find.
struct FinderHome {
    fs::path home;
    velmora::test::ScopedEnvironment homeVariable;
    velmora::test::ScopedEnvironment config;
    explicit FinderHome(const fs::path& folder)
        : home(folder / "home"), homeVariable("HOME", home.c_str()), config("XDG_CONFIG_HOME", (home / ".config").c_str()) {
        write("Downloads/conversations.json", vault::test::twoConversationsJSON());
        write("Downloads/package/messages/index.json", R"({"111":"Direct Message with mira#1234"})");
        write("Downloads/package/messages/c111/channel.json", vault::test::discordChannelJSON("111", "DM", nullptr, nullptr));
        write("Downloads/package/messages/c111/messages.json",
              R"([{"ID":5,"Timestamp":"2024-05-02 09:00:00+00:00","Contents":"see you at 7","Attachments":""}])");
        write("Downloads/notes.txt", "milk\neggs\n");
    }
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((home / name).parent_path());
        std::ofstream(home / name, std::ios::binary) << text;
    }
    QUrl url(const std::string& name) const { return QUrl::fromLocalFile(QString::fromStdString((home / name).string())); }
};

// Both scans found something, and each import kind left one of its texts (which one: flipped).
void fillFinder(VaultFixture& f, const FinderHome& files, bool chatFails) {
    runTask(f.facet().scanChatExports());
    runTask(f.facet().scanDiscordPackages());
    runTask(f.facet().importExport(false, files.url(chatFails ? "Downloads/notes.txt" : "Downloads/conversations.json")));
    runTask(f.facet().importExport(true, files.url(chatFails ? "Downloads/package" : "Downloads/notes.txt")));
    const auto filled = exportFinder(f.model());
    EXPECT_EQ(filled.at("localChatGPTFileCandidates"), "conversations.json");
    EXPECT_EQ(filled.at("localDiscordFileCandidates"), "package");
    EXPECT_FALSE(filled.at("localChatGPTScanMessage").empty());
    EXPECT_FALSE(filled.at("localDiscordScanMessage").empty());
    EXPECT_NE(filled.at("localChatGPTImportMessage").empty(), filled.at("localChatGPTImportErrorMessage").empty());
    EXPECT_NE(filled.at("localDiscordImportMessage").empty(), filled.at("localDiscordImportErrorMessage").empty());
    EXPECT_EQ(filled.at("localChatGPTImportErrorMessage").empty(), !chatFails);
}

// The lock resets the finder of both kinds at once, and a scan or an import still running when
// it comes publishes nothing afterwards, so nothing of the workspace shows until it is reloaded.
TEST(VaultFacet, TheLockResetsTheExportFinderAndDropsWorkStillRunning) {
    VaultFixture f;
    FinderHome files(f.home.folder.path());
    for (const bool chatFails : {false, true}) {
        SCOPED_TRACE(chatFails ? "chat import failed" : "chat import landed");
        runTask(f.model().workspace()->reloadPrivateWorkspaceAfterUnlock());
        fillFinder(f, files, chatFails);

        auto chatScan = f.facet().scanChatExports();
        auto discordScan = f.facet().scanDiscordPackages();
        auto import = f.facet().importExport(false, files.url("Downloads/conversations.json"));
        EXPECT_TRUE(f.model().isScanningLocalChatGPTFiles());
        EXPECT_TRUE(f.model().isImportingLocalChatGPTData());
        f.model().workspace()->lockPrivateWorkspace();
        EXPECT_EQ(exportFinder(f.model()), resetFinder());

        runTask(std::move(chatScan));
        runTask(std::move(discordScan));
        runTask(std::move(import));
        EXPECT_EQ(exportFinder(f.model()), resetFinder()) << "a late scan or import showed its result";
        EXPECT_FALSE(f.model().isImportingLocalChatGPTData());
        EXPECT_FALSE(f.facet().hasVault());
    }
}

// Sign-out resets the finder the same way; a scan or an import begun while the server's sign-out
// is still under way lands after the reset and shows nothing in the guest workspace.
TEST(VaultFacet, SignOutResetsTheExportFinderAndDropsWorkBegunMeanwhile) {
    VaultFixture f;
    FinderHome files(f.home.folder.path());
    fillFinder(f, files, /*chatFails=*/true);
    // One worker thread: the scans and the import run after the server's sign-out, so they come
    // back after the reset.
    velmora::app::workerPool()->waitForDone();
    const int threads = velmora::app::workerPool()->maxThreadCount();
    velmora::app::workerPool()->setMaxThreadCount(1);
    auto signOut = f.model().account()->signOutAsync();
    ASSERT_EQ(f.model().phase(), AppModel::Phase::signedIn);
    auto chatScan = f.facet().scanChatExports();
    auto discordScan = f.facet().scanDiscordPackages();
    auto import = f.facet().importExport(true, files.url("Downloads/package"));
    EXPECT_TRUE(f.model().isImportingLocalDiscordData());
    runTask(std::move(signOut));
    EXPECT_EQ(f.model().phase(), AppModel::Phase::localOnly);
    EXPECT_EQ(exportFinder(f.model()), resetFinder());

    runTask(std::move(chatScan));
    runTask(std::move(discordScan));
    runTask(std::move(import));
    velmora::app::workerPool()->waitForDone();
    velmora::app::workerPool()->setMaxThreadCount(threads);
    EXPECT_EQ(exportFinder(f.model()), resetFinder()) << "a late scan or import showed its result";
    EXPECT_FALSE(f.model().isImportingLocalDiscordData());
    EXPECT_FALSE(f.facet().hasVault()) << "the account's vault reached the guest workspace";
}

// "Clear local copy" while a saved person is being written: the write lands before the files are
// deleted or not at all, so neither the person nor the world model built from them comes back.
TEST(VaultFacet, APeopleWriteRacingTheClearLeavesNothingOfIt) {
    AppTestHome home;
    FakeAccountServer server;
    home.storeTokens();
    auto d = home.dependencies(server.baseURL());
    auto keys = std::make_shared<GatedKeys>(d.privateKeyProvider);
    d.privateKeyProvider = keys;
    Workspace workspace(std::move(d), Workspace::Desktop{home.authenticator, [](const std::string&) {}});
    AppModel& model = workspace.appModel();
    runTask(model.workspace()->bootstrapIfNeeded(true));
    ASSERT_EQ(model.phase(), AppModel::Phase::signedIn);
    const std::string owner = model.workspace()->sessionOwnerKeys().front();
    ASSERT_TRUE(model.people()->saveRelationshipPerson("Maren Holt", {}, 1, {}, std::nullopt));
    runTask(model.people()->settlePeopleSaves());
    const auto peopleFile = model.services().relationshipPeopleStore->encryptedPeopleURL(owner);
    ASSERT_TRUE(fs::exists(peopleFile));

    keys->close();
    ASSERT_TRUE(model.people()->saveRelationshipPerson("Ivo Brandt", {}, 2, {}, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return keys->waiting() > 0; }));
    auto clear = model.vault()->clearLocalDataVault();
    // Long enough for a clear that does not wait for the write to be done with the files.
    waitUntil([&] { return clear.isReady(); }, 300);
    keys->open();
    runTask(std::move(clear));
    runTask(model.people()->settlePeopleSaves());
    velmora::app::workerPool()->waitForDone();

    EXPECT_FALSE(fs::exists(peopleFile)) << "the write landed after the clear";
    EXPECT_FALSE(fs::exists(model.services().personalWorldModelStore->encryptedURL(owner)));
    EXPECT_TRUE(model.relationshipPeople().isEmpty());
    EXPECT_FALSE(model.personalWorldModel().isValid());
}

TEST(VaultFacet, OnlyTheLatestSearchIsPublished) {
    VaultFixture f;
    f.importChatExport(f.write("conversations.json", manyConversations(50)));
    ASSERT_TRUE(waitUntil([&] { return !f.facet().isListing(); }));
    EXPECT_EQ(f.facet().listingHeading(), "Recent vault items");
    EXPECT_EQ(f.facet().browsedDocuments().size(), 6);

    // Keystrokes faster than the searches: the workers are held busy while four are typed, so
    // only the last text's search runs and is published.
    QSignalSpy published(&f.facet(), &VaultFacet::listingChanged);
    // Shared, so a worker still leaving wait() after the test ends does not touch a dead latch.
    auto release = std::make_shared<std::latch>(1);
    auto* pool = velmora::app::workerPool();
    for (int i = 0; i < pool->maxThreadCount(); ++i) pool->start([release] { release->wait(); });
    for (const QString text : {"l", "li", "lis", "lisbon"}) f.facet().setSearchText(text);
    EXPECT_TRUE(f.facet().isListing());
    release->count_down();
    ASSERT_TRUE(waitUntil([&] { return !f.facet().isListing(); }));
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(f.facet().isSearchMode());
    EXPECT_EQ(f.facet().listingHeading(), "Search results");
    ASSERT_EQ(f.facet().browsedDocuments().size(), 8);
    EXPECT_EQ(f.facet().browsedDocuments().front().toMap().value("title").toString(), "Lisbon trip ideas");

    f.facet().setSelectedSourceID("local-chatgpt-export");
    f.facet().setSearchText("   ");
    ASSERT_TRUE(waitUntil([&] { return !f.facet().isListing(); }));
    EXPECT_EQ(f.facet().listingHeading(), "Browse Private ChatGPT");
    EXPECT_EQ(f.facet().browsedDocuments().size(), 24);
    EXPECT_TRUE(f.facet().showingCountLine().startsWith("Showing 24 of 100 docs"));

    // The lock drops the browser's state with the vault.
    f.model().workspace()->lockPrivateWorkspace();
    ASSERT_TRUE(waitUntil([&] { return !f.facet().isListing(); }));
    EXPECT_FALSE(f.facet().hasVault());
    EXPECT_TRUE(f.facet().searchText().isEmpty());
    EXPECT_TRUE(f.facet().browsedDocuments().isEmpty());
}

}  // namespace
}  // namespace velmora::app::test
