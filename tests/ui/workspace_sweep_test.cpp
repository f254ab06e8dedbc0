// One account's workspace over the real controller and the local HTTPS account server, filled as a
// person fills it (the account's vault, a chat export found and imported, a chat, a saved person
// with a photo and its reading, a Messages copy, a wallet, a generated picture opened in a
// preview), then signed out, signed into a second account, locked and cleared. Afterwards no text
// of the first account is published by the controller or its facets, nor said by any page of
// the window, to whoever uses the workspace next.
#include <QAccessible>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/account/account_facet.h"
#include "app/chat/chat_facet.h"
#include "app/images/images_facet.h"
#include "app/lock/app_lock.h"
#include "app/messages/messages_facet.h"
#include "app/models/models_facet.h"
#include "app/people/people_facet.h"
#include "app/vault/vault_facet.h"
#include "app/wallet/wallet_facet.h"
#include "app/workspace/workspace_facet.h"
#include "images/local_image_model_store.h"
#include "inference/local_model_store.h"
#include "platform/atomic_file.h"
#include "images/random_model_writer.h"
#include "messages_fixtures.h"
#include "relationships/image_codec.h"
#include "relationships/photo_references.h"
#include "test_support/account_server.h"
#include "../wallet/catalog_fixtures.h"
#include "view_harness.h"
#include "view_workspace.h"
#include "wallet/local_private_offer_catalog.h"
#include "wallet/local_wallet_balance_service.h"
#ifdef VELMORA_SERVICE_PROGRAM
#include "support/chat_model.h"
#include "support/tiny_projector.h"
#endif

namespace velmora::ui::test {
namespace {

namespace fs = std::filesystem;
using Server = velmora::test::AccountServer;
using Phase = app::AppModel::Phase;

// What the first account's person adds to the workspace, each text found nowhere else.
constexpr const char* kExportFile = "ann-lee-chatgpt.md";
constexpr const char* kPackageFile = "ann-lee-discord.zip";
constexpr const char* kTranscriptLine = "Where should we eat near Quayside";
constexpr const char* kChatLine = "Help me plan the Saltmarsh picnic";
constexpr const char* kPerson = "Maren Holt";
constexpr const char* kWalletName = "Ann harbour wallet";
constexpr const char* kWalletAddress = "SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7";
constexpr const char* kSecondWalletName = "Ann pier wallet";
constexpr const char* kSecondWalletAddress = "SP3K8BC0PPEVCV7NZ6QSRWPQ2JE9E5B6N3PA0KBR9";
constexpr const char* kPicturePrompt = "a lighthouse at Pellow Point";

// Every text of a value the controller publishes (strings, through maps, lists and objects),
// each as "where: text" with the property path it was read at.
void collect(const QVariant& value, const QString& where, QStringList& out, std::set<const QObject*>& seen, int depth);

void collectObject(const QObject* object, const QString& where, QStringList& out, std::set<const QObject*>& seen,
                   int depth) {
    if (!object || depth > 12 || !seen.insert(object).second) return;
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isReadable()) collect(property.read(object), where + "." + property.name(), out, seen, depth + 1);
    }
}

void collect(const QVariant& value, const QString& where, QStringList& out, std::set<const QObject*>& seen, int depth) {
    if (depth > 24) return;
    switch (value.typeId()) {
        case QMetaType::QString: out << where + ": " + value.toString(); return;
        case QMetaType::QStringList:
            for (const QString& text : value.toStringList()) out << where + ": " + text;
            return;
        case QMetaType::QUrl: out << where + ": " + value.toUrl().toString(); return;
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            for (int i = 0; i < list.size(); ++i) collect(list[i], where + "[" + QString::number(i) + "]", out, seen, depth + 1);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                out << where + " key: " + it.key();
                collect(it.value(), where + "." + it.key(), out, seen, depth + 1);
            }
            return;
        }
        default: break;
    }
    if (value.metaType().flags() & QMetaType::PointerToQObject) collectObject(value.value<QObject*>(), where, out, seen, depth);
}

QStringList publishedTexts(app::AppModel& model) {
    QStringList texts;
    std::set<const QObject*> seen;
    collectObject(&model, "appModel", texts, seen, 0);
    return texts;
}

// The texts among texts holding one of marks, as "mark in text".
QStringList found(const QStringList& texts, const QStringList& marks) {
    QStringList hits;
    for (const QString& mark : marks)
        for (const QString& text : texts)
            if (text.contains(mark)) hits << mark + " in " + text.left(200);
    hits.removeDuplicates();
    return hits;
}

void accessibleTexts(QAccessibleInterface* iface, QStringList& out, int depth = 0) {
    if (!iface || depth > 64) return;
    out << iface->text(QAccessible::Name) << iface->text(QAccessible::Description) << iface->text(QAccessible::Value);
    for (int i = 0; i < iface->childCount(); ++i) accessibleTexts(iface->child(i), out, depth + 1);
}

class WorkspaceSweep : public ::testing::Test {
protected:
    void SetUp() override {
        QAccessible::setActive(true);
        harness.takeWarnings();
        fs::create_directories(home.folder / "home" / "Downloads");
        std::ofstream(home.folder / "home" / "Downloads" / kExportFile)
            << "User: " << kTranscriptLine << " on Friday?\nChatGPT: Book the corner table, it has the view.\n"
            << "User: Then add the songs to my spotify playlist for the drive.\nChatGPT: Done.\n";
        std::ofstream(home.folder / "home" / "Downloads" / kPackageFile) << "PK";
        QCoro::waitFor(model().workspace()->bootstrapIfNeeded(true));
        ASSERT_EQ(model().phase(), Phase::localOnly);
        QVariantMap properties = home.objects();
        properties.insert("accountServerHost", "api.velmora.app");
        root = harness.show("Root/RootView.qml", properties, 1180, 780);
        ASSERT_NE(root, nullptr);
        harness.settle();
    }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    app::AppModel& model() const { return home.model(); }
    app::PeopleFacet& people() const { return *model().people(); }

    template <class Done>
    bool waitFor(Done done, int milliseconds = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < milliseconds) harness.settle(1);
        harness.settle();
        return done();
    }
    // Lets every save, read and publication the controller started come to rest.
    void settleWork() {
        QCoro::waitFor(people().settlePeopleSaves());
        QCoro::waitFor(model().chat()->settleSessionSaves());
        ASSERT_TRUE(waitFor([&] {
            return !model().workspace()->isReadingVault() && !model().isSyncingLocalDataVault() &&
                   !model().isRefreshingLocalStorageReport() && !people().isSaving() && !people().isPublishing() &&
                   model().activeRelationshipVisionPersonID().isNull() && !model().isGeneratingLocalImage();
        }));
    }

    void signIn(const char* phone) {
        model().setPhoneNumber(phone);
        model().account()->setPoliciesAccepted(true);
        QCoro::waitFor(model().account()->sendCodeAsync());
        model().setVerificationCode("123456");
        QCoro::waitFor(model().account()->verifyCodeAsync());
        ASSERT_EQ(model().phase(), Phase::signedIn) << model().errorMessage().toStdString();
        settleWork();
    }
    void signOut() {
        QCoro::waitFor(model().account()->signOutAsync());
        ASSERT_EQ(model().phase(), Phase::localOnly) << model().errorMessage().toStdString();
        settleWork();
    }

    // Everything a person of the signed-in account can fill, through the controller's own operations.
    void fillWorkspace() {
        // The account's share of the vault.
        QCoro::waitFor(model().vault()->syncLocalDataVault(true));
        ASSERT_TRUE(model().vault()->hasVault()) << model().errorMessage().toStdString();

        findAndImportExport();

        // A chat on the private lane.
        model().setDraft(kChatLine);
        QCoro::waitFor(model().chat()->sendCurrentDraft());
        ASSERT_TRUE(waitFor([&] { return !model().isSendingMessage(); }));

        // A person saved from a Messages thread of a chosen copy of the database, with a photo.
        const fs::path database = home.folder / "copy" / "chat.db";
        std::int64_t chat = 0;
        {
            fs::create_directories(database.parent_path());
            velmora::test::messages::ChatDatabase db(database);
            chat = db.addChat(std::nullopt, "+12025550143", {db.addHandle("+12025550143")});
            velmora::test::messages::ChatDatabase::Message sent;
            sent.text = "Ferry at nine, see you on the pier";
            db.addMessage(chat, sent);
        }
        model().messagesCompanion()->chooseDatabase(QString::fromStdString(database.string()));
        const relationships::image::RGBImage picture{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 90)};
        fs::create_directories(home.folder / "Pictures");
        platform::writeFileAtomically(home.folder / "Pictures" / "pier.jpg", *relationships::image::encodeJPEG(picture, 90));
        people().photoReferences = std::make_shared<relationships::RelationshipPhotoReferenceService>(
            home.folder / "Pictures", home.folder / "data" / "VisionInput");
        photo = people().photoReferences->localIdentifier(home.folder / "Pictures" / "pier.jpg");
        ASSERT_TRUE(people().saveRelationshipPerson(kPerson, {"Mare"}, chat, {photo}, std::nullopt));
        settleWork();
        ASSERT_EQ(people().peopleValue().size(), 1u);
        personID = QString::fromStdString(people().peopleValue().front().id);
        // The companion shows the saved people's photos.
        std::unique_ptr<app::MessagesCompanionController> companion(model().messagesCompanion()->makeCompanionController());
        model().messagesCompanion()->refreshPhotoReferences(companion.get());
        ASSERT_TRUE(waitFor([&] { return model().messagesCompanion()->photoThumbnails().contains(QString::fromStdString(photo)); }));

        // A watch-only wallet and its balances.
        const QVariant added = model().wallet()->addLocalWallet(kWalletName, kWalletAddress, "mainnet");
        ASSERT_TRUE(added.isValid()) << model().localWalletMessage().toStdString();
        QCoro::waitFor(model().wallet()->refreshAllLocalWallets(
            app::WalletFacet::LocalWalletBalanceReadReason::refreshAll));

        // Offers matched on this machine against what the vault holds.
        model().wallet()->enablePrivateOffers();
        ASSERT_TRUE(waitFor([&] { return model().wallet()->privateOfferState() == "ready"; }))
            << model().wallet()->privateOfferState().toStdString() << model().wallet()->privateOfferFailure().toStdString();
        ASSERT_FALSE(model().wallet()->privateOfferMatches().isEmpty());

        // A picture made on this machine.
        QCoro::waitFor(model().images()->generateLocalImage(kPicturePrompt, ""));
        ASSERT_TRUE(model().images()->lastGeneratedLocalImageValue().has_value())
            << model().localImageGenerationMessage().toStdString();
        fillPassingState();
    }

    // What lives only in memory and on screen: a photo reading left as a draft to review, a wallet
    // just added (its notice names it), a picture open in a short-lived preview.
    void fillPassingState() {
#ifdef VELMORA_SERVICE_PROGRAM
        people().readPhoto(personID, QString::fromStdString(photo));
        ASSERT_TRUE(waitFor([&] { return model().activeRelationshipVisionPersonID().isNull() &&
                                         model().relationshipVisionDrafts().contains(personID); }, 120000))
            << model().relationshipVisionMessage().toStdString();
        // A reading too short to tell apart from other texts is not looked for.
        const QString read = model().relationshipVisionDrafts().value(personID).toMap().value("observation").toString();
        if (read.trimmed().size() >= 12) observation = read.trimmed().left(40);
#endif
        const QVariantList wallets = model().localWallets();
        for (const QVariant& wallet : wallets) {
            if (wallet.toMap().value("name") == kSecondWalletName)
                model().wallet()->removeLocalWallet(wallet.toMap().value("id").toString());
        }
        ASSERT_TRUE(model().wallet()->addLocalWallet(kSecondWalletName, kSecondWalletAddress, "mainnet").isValid())
            << model().localWalletMessage().toStdString();
        ASSERT_TRUE(model().localWalletMessage().startsWith(kSecondWalletName));
        QCoro::waitFor(model().images()->openGeneratedLocalImage(model().images()->localGeneratedImagesValue().front()));
        ASSERT_FALSE(previewFiles().empty());
        settleWork();
    }

    // The export finder finds both kinds in Downloads; the chat export is imported.
    void findAndImportExport() {
        velmora::test::ScopedEnvironment homeVariable("HOME", (home.folder / "home").c_str());
        velmora::test::ScopedEnvironment config("XDG_CONFIG_HOME", (home.folder / "home" / ".config").c_str());
        QCoro::waitFor(model().vault()->scanChatExports());
        QCoro::waitFor(model().vault()->scanDiscordPackages());
        ASSERT_EQ(model().localChatGPTFileCandidates().size(), 1);
        ASSERT_EQ(model().localDiscordFileCandidates().size(), 1);
        const QUrl exportFile = model().localChatGPTFileCandidates().front().toMap().value("url").toUrl();
        QCoro::waitFor(model().vault()->importExport(false, exportFile));
        ASSERT_TRUE(model().localChatGPTImportMessage().startsWith(kExportFile))
            << model().localChatGPTImportErrorMessage().toStdString();
    }

    std::vector<fs::path> previewFiles() const {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(model().services().generatedImagePreviewFolder, ignored))
            files.push_back(entry.path());
        return files;
    }

    // The texts only the first account's workspace holds.
    QStringList accountMarks() const {
        QStringList marks{Server::kDisplayName, Server::kMemory,   Server::kThreadMessage, "Harbour pilot",
                          "ann-lee-",           kTranscriptLine,  kChatLine,              kPerson,
                          kWalletName,          kWalletAddress,   kPicturePrompt,         kSecondWalletName,
                          personID};
        if (!observation.isEmpty()) marks << observation;
        // The photo linked to the person, by its identifier.
        marks << QString::fromStdString(photo);
        return marks;
    }
    // What the clear of the local copy takes away: the vault, the saved people, the world model
    // and the photo readings.
    QStringList vaultMarks() const {
        QStringList marks{kTranscriptLine, QString(kExportFile) + " is indexed", kPerson, QString::fromStdString(photo)};
        if (!observation.isEmpty()) marks << observation;
        return marks;
    }

    // What every page of the window shows and tells a screen reader, opening the chat tools and
    // the profile's data tools on the way.
    QStringList pageTexts() {
        QStringList texts;
        const auto read = [&] {
            harness.settle();
            texts << visibleTexts(root);
            accessibleTexts(QAccessible::queryAccessibleInterface(root->window()), texts);
        };
        const auto toggle = [&](const char* name) {
            QQuickItem* control = item(root, name);
            if (!control || !control->isVisible()) return false;
            click(control);
            harness.settle();
            return true;
        };
        read();
        for (const char* tab : {"chat", "connections", "wallet", "models", "profile"}) {
            if (!toggle((QStringLiteral("local.navigation.") + tab).toUtf8().constData())) continue;
            // The people screen shows its people once their projection lands.
            if (QLatin1String(tab) == QLatin1String("connections")) {
                EXPECT_TRUE(waitFor([&] { return !people().isPreparingProjection(); }, 20000));
            }
            read();
            for (const char* opener : {"chatToolsToggle", "profile.dataTools.toggle"}) {
                if (!toggle(opener)) continue;
                read();
                toggle(opener);
            }
        }
        texts.removeAll(QString());
        return texts;
    }

    // Neither the controller nor any page holds one of marks.
    void expectNothingOf(const QStringList& marks, const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(found(publishedTexts(model()), marks), QStringList()) << "published by the controller";
        EXPECT_EQ(found(pageTexts(), marks), QStringList()) << "shown or read out by a page";
        harness.screenshot(root->window(), QStringLiteral("workspace-sweep-") + after);
    }

    ViewHarness& harness = ViewHarness::shared();
    Server server;
    ViewWorkspace home{[this] {
        ViewWorkspace::Options options;
        options.accountBaseURL = server.baseURL();
        options.runtimeAvailable = true;
        options.adjust = [this](app::AppServiceDependencies& d) {
            d.generatedImagePreviewFolder = home.folder / "previews";
            d.openWithDefaultApplication = [](const fs::path&) {};
            d.offerCatalogFetcher = [](std::stop_token) {
                namespace wallet = velmora::wallet;
                return wallet::LocalPrivateOfferCatalog::fromJSON(
                    wallet::test::catalogJSON(records::Json::array({wallet::test::offerJSON("music")})));
            };
            d.walletBalanceReader = [](const velmora::wallet::LocalWalletProfile& profile) {
                namespace wallet = velmora::wallet;
                return wallet::LocalWalletSnapshot{profile.id, profile.address, profile.network,
                                                   {wallet::LocalWalletBalanceService::nativeAsset("1250000")},
                                                   records::currentDate()};
            };
#ifdef VELMORA_SERVICE_PROGRAM
            d.inferenceTransportOptions.emplace();
            d.inferenceTransportOptions->serviceExecutable = VELMORA_SERVICE_PROGRAM;
#endif
        };
        return options;
    }()};
    QQuickItem* root = nullptr;
    std::string photo;
    QString personID;
    QString observation;
};

TEST_F(WorkspaceSweep, NothingOfOneAccountOutlivesItsSignOutLockOrClear) {
    // The on-device models: a chat model, a vision model (where the service runs) and a tiny image model.
    home.installModel(inference::LocalModelDescriptor::gemma3270M());
    home.markActiveModelVerified();
#ifdef VELMORA_SERVICE_PROGRAM
    const auto& vision = inference::LocalModelDescriptor::gemma4E2B();
    const auto visionFile = home.folder / "models" / "Models" / vision.id / vision.fileName;
    fs::create_directories(visionFile.parent_path());
    const lm::test::TinyModelSpec spec = lm::test::gemma4ChatModelSpec(true);
    lm::test::writeChatModel(visionFile, spec);
    lm::test::TinyProjectorSpec tower;
    tower.textEmbedding = spec.embedding;
    tower.positionSlots = 128;
    lm::test::buildTinyProjector(tower).write(visionFile.parent_path() / "mmproj-model-f16.gguf");
#endif
    const auto& imageStore = *model().services().localImageModelStore;
    images::writeRandomModel(imageStore.imageModelsDirectory() / imageStore.descriptor().packageFolderName,
                             images::RandomModelSpec::tiny(true));
    model().images()->refreshLocalImageModelStatus();

    signIn("5551234567");
    fillWorkspace();
    // The sweep would see the account: every mark is published, and the pages show the main ones.
    const QStringList published = publishedTexts(model());
    for (const QString& mark : accountMarks())
        EXPECT_FALSE(found(published, {mark}).isEmpty()) << mark.toStdString() << " was never published";
    const QStringList shown = pageTexts();
    for (const char* mark : {Server::kDisplayName, kPerson, kWalletName, kExportFile})
        EXPECT_FALSE(found(shown, {mark}).isEmpty()) << mark << " was never shown";
    harness.screenshot(root->window(), "workspace-sweep-filled");

    // Signed out: the guest workspace holds nothing of the account, nor does its preview folder.
    signOut();
    expectNothingOf(accountMarks(), "sign-out");
    EXPECT_TRUE(previewFiles().empty());

    // Another account, signed in from the guest workspace, sees only its own.
    signIn("5557654321");
    EXPECT_FALSE(found(publishedTexts(model()), {Server::kSecondDisplayName}).isEmpty());
    expectNothingOf(accountMarks(), "second-account");
    signOut();

    // Back in the first account everything is there again; the lock then drops all of it.
    signIn("5551234567");
    ASSERT_TRUE(waitFor([&] { return model().vault()->hasVault() && !model().localWallets().isEmpty() &&
                                     !model().relationshipPeople().isEmpty(); }));
    findAndImportExport();
    fillPassingState();
    ASSERT_EQ(home.lock().setRequiresDeviceAuthentication(true), QString());
    home.lock().applicationStateChanged(app::AppLock::inactive);
    settleWork();
    expectNothingOf(accountMarks(), "lock");
    EXPECT_TRUE(previewFiles().empty());
    home.lock().applicationStateChanged(app::AppLock::active);
    ASSERT_TRUE(waitFor([&] { return home.lock().isUnlocked() && !home.lock().isRequestingUnlock(); }));
    settleWork();
    ASSERT_TRUE(waitFor([&] { return model().vault()->hasVault() && !model().relationshipPeople().isEmpty(); }));
    ASSERT_EQ(home.lock().setRequiresDeviceAuthentication(false), QString());

    // "Clear local copy": the vault, the saved people, the world model and the photo readings go,
    // and with them every text that spoke of them, the import's among them.
    findAndImportExport();
    QCoro::waitFor(model().wallet()->searchPrivateOffers());
    ASSERT_FALSE(model().wallet()->privateOfferMatches().isEmpty());
    QCoro::waitFor(model().vault()->clearLocalDataVault());
    settleWork();
    expectNothingOf(vaultMarks(), "clear");
    // The offers were matched against the vault: they go with it.
    EXPECT_TRUE(model().wallet()->privateOfferMatches().isEmpty());
    EXPECT_EQ(model().wallet()->privateOfferState(), "idle");
}

}  // namespace
}  // namespace velmora::ui::test
