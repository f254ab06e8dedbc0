#include <gtest/gtest.h>

#include <QSignalSpy>
#include <condition_variable>
#include <mutex>
#include <set>

#include "app/wallet/wallet_facet.h"
#include "app/workspace/workspace_facet.h"
#include "app_test_fixture.h"
#include "messages/messages_test_support.h"
#include "platform/atomic_file.h"
#include "wallet/local_wallet_balance_service.h"

namespace velmora::app::test {
namespace {

using Reason = WalletFacet::LocalWalletBalanceReadReason;
const QString kMainnet = QStringLiteral("SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7");
const QString kOtherMainnet = QStringLiteral("SM2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7");
const QString kTestnet = QStringLiteral("ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR");

// Balance reads the test answers: each read waits until the test opens the gate, then
// fails for the addresses listed in failing.
struct FakeBalances {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int calls = 0;
    std::set<std::string> failing;

    wallet::LocalWalletSnapshot read(const wallet::LocalWalletProfile& profile) {
        std::unique_lock lock(mutex);
        ++calls;
        changed.wait(lock, [this] { return open; });
        if (failing.count(profile.address)) throw wallet::LocalWalletBalanceError::httpFailure(503);
        return {profile.id, profile.address, profile.network,
                {wallet::LocalWalletBalanceService::nativeAsset("1000000")}, records::currentDate()};
    }
    void setOpen(bool value) {
        std::lock_guard lock(mutex);
        open = value;
        changed.notify_all();
    }
    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

struct WalletFixture {
    AppTestHome home;
    FakeAccountServer server;
    std::shared_ptr<FakeBalances> balances = std::make_shared<FakeBalances>();
    std::unique_ptr<Workspace> workspace;

    explicit WalletFixture(bool signedIn = true, bool start = true) {
        if (signedIn) home.storeTokens();
        auto dependencies = home.dependencies(server.baseURL());
        dependencies.walletBalanceReader = [b = balances](const wallet::LocalWalletProfile& p) { return b->read(p); };
        workspace = std::make_unique<Workspace>(std::move(dependencies),
                                                Workspace::Desktop{home.authenticator, [](const std::string&) {}});
        if (start) runTask(model().workspace()->bootstrapIfNeeded(true));
    }
    AppModel& model() { return workspace->appModel(); }
    WalletFacet& facet() { return *model().wallet(); }
    QString message() { return model().localWalletMessage(); }
    std::string owner() { return model().workspace()->sessionOwnerKeys().front(); }
    std::filesystem::path walletFile() {
        return wallet::LocalWalletStore(nullptr, home.folder / "data").encryptedURL(owner());
    }
    QString add(const QString& address, const QString& name = QStringLiteral("Main"),
                const QString& network = QStringLiteral("mainnet")) {
        return facet().addLocalWallet(name, address, network).toMap().value(QStringLiteral("id")).toString();
    }
};

TEST(WalletFacet, AddValidatesAndStoresOnThisDevice) {
    WalletFixture f;
    ASSERT_EQ(f.model().phase(), AppModel::Phase::signedIn);
    EXPECT_FALSE(f.facet().addLocalWallet("   ", kMainnet, "mainnet").isValid());
    EXPECT_EQ(f.message(), "Give this wallet a short name so it is easy to recognize.");
    EXPECT_FALSE(f.facet().addLocalWallet("Test", kTestnet, "mainnet").isValid());
    EXPECT_EQ(f.message(), "That does not look like a Stacks mainnet public address. Check the network and paste the "
                           "public address only.");
    EXPECT_FALSE(std::filesystem::exists(f.walletFile()));

    const QString name60(60, QChar('n'));
    const auto added = f.facet().addLocalWallet(name60, "  " + kMainnet.toLower() + "\n", "mainnet").toMap();
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added.value("address").toString(), kMainnet);
    EXPECT_EQ(added.value("name").toString(), QString(48, QChar('n')));
    EXPECT_EQ(f.message(), QString(48, QChar('n')) + " is encrypted on this device. No network lookup happened; "
                                                     "choose Read balances or Refresh when you want one.");
    EXPECT_FALSE(f.facet().addLocalWallet("Again", kMainnet.toLower(), "mainnet").isValid());
    EXPECT_EQ(f.message(), "That public address is already in your local wallet list.");
    EXPECT_EQ(f.balances->callCount(), 0);  // adding reads nothing

    f.add(kOtherMainnet, "Second");
    ASSERT_EQ(f.model().localWallets().size(), 2);
    EXPECT_EQ(f.model().localWallets()[0].toMap().value("name").toString(), "Second");
    const auto stored = wallet::LocalWalletStore(f.home.dependencies().privateKeyProvider, f.home.folder / "data")
                            .load(f.owner());
    EXPECT_EQ(stored, f.facet().wallets());
}

TEST(WalletFacet, WithoutOwnerNothingIsAdded) {
    WalletFixture f(false, false);  // before any workspace opens
    ASSERT_TRUE(f.model().workspace()->sessionOwnerKeys().empty());
    EXPECT_FALSE(f.facet().addLocalWallet("Main", kMainnet, "mainnet").isValid());
    EXPECT_EQ(f.message(), "Sign in before adding a local wallet.");
    EXPECT_TRUE(f.model().localWallets().isEmpty());
}

TEST(WalletFacet, FailedSaveLeavesNoPhantomWallet) {
    WalletFixture f;
    f.home.keychain->setFailure(-25300);
    EXPECT_FALSE(f.facet().addLocalWallet("Main", kMainnet, "mainnet").isValid());
    EXPECT_TRUE(f.message().startsWith("Tolva could not unlock private local data. Keyring status: -25300"));
    EXPECT_TRUE(f.model().localWallets().isEmpty());
    f.home.keychain->setFailure(std::nullopt);
    EXPECT_FALSE(f.add(kMainnet).isEmpty());  // the retry is not taken for a duplicate
}

TEST(WalletFacet, UnreadableWalletFileIsReportedAndNeverSavedOver) {
    std::filesystem::path file;
    std::string damaged;
    {
        WalletFixture f;
        f.add(kMainnet);
        file = f.walletFile();
        damaged = platform::readFile(file);
        damaged[damaged.size() - 6] = damaged[damaged.size() - 6] == 'A' ? 'B' : 'A';
        platform::writeFileAtomically(file, damaged);
        // The next start of the same home finds the damaged file.
        auto dependencies = f.home.dependencies(f.server.baseURL());
        f.workspace.reset();
        f.workspace = std::make_unique<Workspace>(std::move(dependencies),
                                                  Workspace::Desktop{f.home.authenticator, [](const std::string&) {}});
        runTask(f.model().workspace()->bootstrapIfNeeded(true));
        EXPECT_EQ(f.message(), "Tolva could not authenticate this private local data. It may be damaged or belong to "
                               "a different device.");
        EXPECT_EQ(f.model().privateMemoryAccessNotice(), WorkspaceFacet::kPrivateMemoryAccessNotice);
        EXPECT_TRUE(f.model().assistantWarning().startsWith(WorkspaceFacet::kPrivateMemoryAccessNotice));
        EXPECT_FALSE(f.facet().addLocalWallet("New", kOtherMainnet, "mainnet").isValid());
        EXPECT_TRUE(f.model().localWallets().isEmpty());
        EXPECT_EQ(platform::readFile(file), damaged);
    }
}

TEST(WalletFacet, ReadsOnlyOnRequestAndOncePerWallet) {
    WalletFixture f;
    const QString id = f.add(kMainnet);
    runTask(f.facet().refreshLocalWallet(id, Reason::unrequested));
    EXPECT_EQ(f.message(), "Tolva did not contact Hiro because this balance read was not explicitly requested.");
    EXPECT_EQ(f.balances->callCount(), 0);
    EXPECT_TRUE(f.model().refreshingLocalWalletIDs().isEmpty());

    f.balances->setOpen(false);
    auto first = f.facet().refreshLocalWallet(id, Reason::walletRefresh);
    EXPECT_EQ(f.model().refreshingLocalWalletIDs(), QStringList{id});
    runTask(f.facet().refreshLocalWallet(id, Reason::walletRefresh));  // in flight: nothing happens
    f.balances->setOpen(true);
    runTask(std::move(first));
    EXPECT_EQ(f.balances->callCount(), 1);
    EXPECT_TRUE(f.model().refreshingLocalWalletIDs().isEmpty());
    EXPECT_EQ(f.message(), "Balances refreshed through Hiro. Your public address was sent for this read; Tolva still "
                           "has no keys or spending access.");
    const auto snapshot = f.model().localWalletSnapshots().value(id).toMap();
    EXPECT_EQ(snapshot.value("assets").toList().first().toMap().value("displayAmount").toString(), "1");

    // A failed read keeps the previous snapshot.
    f.balances->failing.insert(kMainnet.toStdString());
    runTask(f.facet().refreshLocalWallet(id, Reason::walletRefresh));
    EXPECT_EQ(f.message(), "Wallet balances are taking a moment (HTTP 503). Nothing changed\u2014try again shortly.");
    EXPECT_TRUE(f.model().localWalletSnapshots().contains(id));
    EXPECT_TRUE(f.facet().canRetryBalanceReads());
    EXPECT_EQ(f.facet().balanceReadFailureTitle(), "Tolva could not read the balances of Main.");

    // Try again reads it once more; a success ends the failure's headline.
    f.balances->failing.clear();
    f.facet().retryFailedBalanceReads();
    ASSERT_TRUE(processEventsUntil([&] { return f.model().refreshingLocalWalletIDs().isEmpty(); }));
    EXPECT_FALSE(f.facet().canRetryBalanceReads());
    EXPECT_TRUE(f.facet().balanceReadFailureTitle().isEmpty());
}

TEST(WalletFacet, WalletRemovedDuringItsReadGetsNoSnapshot) {
    WalletFixture f;
    const QString id = f.add(kMainnet);
    f.balances->setOpen(false);
    auto read = f.facet().refreshLocalWallet(id, Reason::walletRefresh);
    f.facet().removeLocalWallet(id);
    const QString removed = "Removed Main from this device. The blockchain wallet and funds were not changed.";
    EXPECT_EQ(f.message(), removed);
    f.balances->setOpen(true);
    runTask(std::move(read));
    EXPECT_TRUE(f.model().localWalletSnapshots().isEmpty());
    EXPECT_TRUE(f.model().refreshingLocalWalletIDs().isEmpty());
    EXPECT_EQ(f.message(), removed);
    f.facet().removeLocalWallet("unknown");
    EXPECT_EQ(f.message(), removed);
}

TEST(WalletFacet, ReadAllDoesNotEndOnSuccessAfterAFailure) {
    WalletFixture f;
    runTask(f.facet().refreshAllLocalWallets(Reason::refreshAll));
    EXPECT_TRUE(f.message().isEmpty());  // nothing to read, nothing said
    f.add(kMainnet, "First");
    f.add(kOtherMainnet, "Second");  // listed first, read first
    f.balances->failing.insert(kOtherMainnet.toStdString());
    runTask(f.facet().refreshAllLocalWallets(Reason::refreshAll));
    EXPECT_EQ(f.balances->callCount(), 2);
    EXPECT_EQ(f.message(), "Wallet balances are taking a moment (HTTP 503). Nothing changed\u2014try again shortly.");
    EXPECT_EQ(f.facet().balanceReadFailureTitle(), "Tolva could not read the balances of Second.");
    EXPECT_EQ(f.model().localWalletSnapshots().size(), 1);
}

TEST(WalletFacet, CopyAndLockAndSignOut) {
    WalletFixture f;
    const QString id = f.add(kMainnet.toLower());
    QSignalSpy copied(&f.facet(), &WalletFacet::pasteboardTextRequested);
    f.facet().copyLocalWalletAddress(id);
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.first().first().toString(), kMainnet);
    EXPECT_EQ(f.message(), "Copied Main's public address.");

    runTask(f.facet().refreshLocalWallet(id, Reason::walletRefresh));
    f.model().workspace()->lockPrivateWorkspace();
    EXPECT_TRUE(f.model().localWallets().isEmpty());
    EXPECT_TRUE(f.model().localWalletSnapshots().isEmpty());
    EXPECT_TRUE(f.message().isEmpty());  // a notice can name a wallet: it goes with the list
    runTask(f.model().workspace()->reloadPrivateWorkspaceAfterUnlock());
    ASSERT_EQ(f.model().localWallets().size(), 1);  // the unlock loads the list again, unread
    EXPECT_TRUE(f.model().localWalletSnapshots().isEmpty());
}

}  // namespace
}  // namespace velmora::app::test
