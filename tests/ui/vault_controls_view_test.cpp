// The vault's refresh and clear controls pressed over the real controller, signed in against a
// local account server: the profile header's "Refresh data", the vault browser's two "Refresh
// shelf" buttons, its syncing chip and "Clear local copy", and the Models page's "Clear
// Velmora vault" and "Clear vault". Screenshots of the syncing and cleared states at both sizes.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QQuickItem>
#include <QTest>

#include "app/app_services.h"
#include "app/models/models_facet.h"
#include "app/vault/vault_facet.h"
#include "app/workspace/workspace_facet.h"
#include "inference/local_model_descriptor.h"
#include "models_hub.h"
#include "models_page_driver.h"
#include "profile_page_driver.h"
#include "records/token_pair.h"
#include "test_support/account_server.h"
#include "vault/local_data_vault_store.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

namespace fs = std::filesystem;
using models_page::waitFor;
using velmora::test::AccountServer;

QQuickItem* named(QObject* root, const QString& name) { return qobject_cast<QQuickItem*>(findNamed(root, name)); }

bool isEnabled(QObject* root, const QString& name) {
    QQuickItem* control = named(root, name);
    return control && control->isEnabled();
}

class VaultControls : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        home.storeAccountTokens();
        QCoro::waitFor(model().workspace()->bootstrapIfNeeded(true));
        ASSERT_EQ(model().phase(), app::AppModel::Phase::signedIn);
    }
    void TearDown() override {
        server.releaseVaultFetch();
        ASSERT_TRUE(waitFor([&] { return !model().isSyncingLocalDataVault(); }));
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }

    app::AppModel& model() { return home.model(); }
    app::VaultFacet& vault() { return *model().vault(); }
    fs::path vaultFile() {
        return model().services().localDataVaultStore->encryptedVaultURL(model().workspace()->sessionOwnerKeys().front());
    }

    QQuickItem* showProfile(int width, int height) { return profile_page::show(home, width, height); }
    void openDataTools(QQuickItem* root) {
        profile_page::openDataTools(root);
        ASSERT_TRUE(isShown(root, "vaultCard"));
    }
    // Clicks the control where it is, scrolled into view first, as a user does.
    void clickOn(QQuickItem* root, const QString& name) {
        QQuickItem* control = named(root, name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        ASSERT_TRUE(control->isVisible() && control->isEnabled()) << name.toStdString();
        click(control);
        harness.settle();
    }
    void waitForSync() {
        ASSERT_TRUE(waitFor([&] { return !model().isSyncingLocalDataVault(); }));
        ASSERT_TRUE(waitFor([&] { return !model().isRefreshingLocalStorageReport(); }));
        harness.settle();
    }
    // The page shows the syncing state while the server holds the vault's payload.
    void expectSyncing(QQuickItem* root) {
        EXPECT_TRUE(model().isSyncingLocalDataVault());
        EXPECT_EQ(textOf(root, "profile.refresh"), "Refreshing");
        EXPECT_FALSE(isEnabled(root, "profile.refresh"));
        EXPECT_TRUE(isShown(root, "vault.syncing"));
        EXPECT_FALSE(isShown(root, "vault.refresh"));
    }

    ViewHarness& harness = ViewHarness::shared();
    AccountServer server;
    ModelsHub hub;
    ViewWorkspace home{[this] {
        ViewWorkspace::Options options;
        options.accountBaseURL = server.baseURL();
        options.adjust = [this](app::AppServiceDependencies& d) { d.modelHub = hub.settings(); };
        return options;
    }()};
};

TEST_F(VaultControls, TheProfilePageRefreshesTheShelfAndClearsTheLocalCopy) {
    QQuickItem* root = showProfile(1180, 780);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(textOf(root, "profile.refresh"), "Refresh data");
    ASSERT_TRUE(isEnabled(root, "profile.refresh"));
    openDataTools(root);
    EXPECT_TRUE(isShown(root, "vault.noShelf"));
    EXPECT_TRUE(isShown(root, "vault.refresh"));
    EXPECT_FALSE(isShown(root, "vault.refreshShelf")) << "the second refresh comes with a vault";
    EXPECT_FALSE(isShown(root, "vault.clear"));

    // The header's refresh: the spinner, "Refreshing", the syncing chip, until the payload arrives.
    server.holdVaultFetch();
    clickOn(root, "profile.refresh");
    expectSyncing(root);
    EXPECT_EQ(textOf(root, "vault.syncLabel"), "Syncing local backup\u2026");
    ASSERT_TRUE(waitFor([&] { return server.vaultFetchWaiting(); }));
    profile_page::screenshotAt(root, "profile.refresh", "vault-syncing-header-1180");
    profile_page::screenshotAt(root, "vault.syncing", "vault-syncing-1180");
    harness.closeAll();
    root = showProfile(1600, 1000);
    openDataTools(root);
    expectSyncing(root);
    profile_page::screenshotAt(root, "vault.syncing", "vault-syncing-1600");

    server.releaseVaultFetch();
    waitForSync();
    EXPECT_EQ(textOf(root, "profile.refresh"), "Refresh data");
    EXPECT_TRUE(isEnabled(root, "profile.refresh"));
    EXPECT_FALSE(isShown(root, "vault.syncing"));
    EXPECT_FALSE(isShown(root, "vault.noShelf"));
    EXPECT_TRUE(isShown(root, "vault.stats"));
    EXPECT_TRUE(isShown(root, "vault.filter.velmora-memories"));
    EXPECT_TRUE(textOf(root, "vault.syncLabel").startsWith("Last synced "));
    EXPECT_TRUE(textOf(root, "vault.summary").startsWith("6 sources"));
    EXPECT_TRUE(fs::exists(vaultFile()));

    // The second "Refresh shelf" stays while its own sync runs; the header's gives way to the chip.
    server.holdVaultFetch();
    clickOn(root, "vault.refreshShelf");
    EXPECT_TRUE(model().isSyncingLocalDataVault());
    EXPECT_TRUE(isShown(root, "vault.refreshShelf"));
    EXPECT_TRUE(isShown(root, "vault.syncing"));
    clickOn(root, "vault.refreshShelf");  // absorbed by the running sync
    server.releaseVaultFetch();
    waitForSync();
    clickOn(root, "vault.refresh");
    waitForSync();
    EXPECT_EQ(server.vaultFetches(), 3);

    // "Clear local copy" at once, without asking: the card takes its no-vault form.
    clickOn(root, "vault.clear");
    ASSERT_TRUE(waitFor([&] { return !vault().hasVault(); }));
    harness.settle();
    EXPECT_TRUE(isShown(root, "vault.noShelf"));
    EXPECT_FALSE(isShown(root, "vault.stats"));
    EXPECT_EQ(textOf(root, "vault.syncLabel"), "Never synced");
    EXPECT_EQ(textOf(root, "vault.storageLabel"), "0 KB stored locally");
    EXPECT_FALSE(fs::exists(vaultFile()));
    EXPECT_EQ(model().errorMessage(), QString());
    profile_page::screenshotAt(root, "vault.noShelf", "vault-cleared-1600");
    harness.closeAll();
    root = showProfile(1180, 780);
    openDataTools(root);
    EXPECT_TRUE(isShown(root, "vault.noShelf"));
    profile_page::screenshotAt(root, "vault.noShelf", "vault-cleared-1180");
}

TEST_F(VaultControls, TheStorageCardsClearTheVault) {
    for (const bool recovery : {false, true}) {
        SCOPED_TRACE(recovery ? "recovery card" : "storage card");
        QCoro::waitFor(vault().syncLocalDataVault(true));
        ASSERT_TRUE(waitFor([&] { return !model().isSyncingLocalDataVault() && vault().hasVault(); }));
        const auto dataBytes = [&] { return model().localStorageReport().value("localDataBytes").toLongLong(); };
        ASSERT_TRUE(waitFor([&] { return !model().isRefreshingLocalStorageReport() && dataBytes() > 0; }));

        const QString button = recovery ? "models.storageRecovery.clearVault" : "models.storage.clearVault";
        home.environment->storageGB = recovery ? 1.5 : 100;
        QQuickItem* page = harness.show("Models/ModelsView.qml", {{"appModel", QVariant::fromValue<QObject*>(&model())}},
                                        recovery ? 1600 : 1180, recovery ? 1000 : 780);
        ASSERT_NE(page, nullptr);
        if (recovery) {
            const auto& recommended = inference::LocalModelDescriptor::recommended();
            models_page::press(page, "local.model.action." + QString::fromStdString(recommended.id));
            ASSERT_TRUE(waitFor([&] { return model().models()->localModelStorageBlockValue().has_value(); }));
        }
        models_page::press(page, "models.tools.group.toggle");
        ASSERT_TRUE(waitFor([&] { return isShown(page, button); }));
        EXPECT_EQ(textOf(page, button), recovery ? "Clear vault" : "Clear Velmora vault");
        profile_page::screenshotAt(page, button,
                                   recovery ? "vault-recovery-before-clear-1600" : "vault-storage-before-clear-1180");

        models_page::press(page, button);
        ASSERT_TRUE(waitFor([&] { return !vault().hasVault(); }));
        EXPECT_FALSE(fs::exists(vaultFile()));
        // The report is counted again and the button goes with the data.
        ASSERT_TRUE(waitFor([&] { return !model().isRefreshingLocalStorageReport() && dataBytes() == 0; }));
        harness.settle();
        EXPECT_FALSE(isShown(page, button));
        profile_page::screenshotAt(page, recovery ? "models.storageRecovery" : "models.storage",
                                   recovery ? "vault-recovery-cleared-1600" : "vault-storage-cleared-1180");
        harness.closeAll();
    }
}

}  // namespace
}  // namespace velmora::ui::test
