#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wallet/local_wallet_records.h"

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// Watch-only wallets: add, remove, balance reads on request, copying an address, and the
// owner's list loaded with the signed-in workspace. Every outcome is one sentence in
// AppModel.localWalletMessage; balances live in memory only. Reached as appModel.wallet.
class WalletFacet final : public QObject {
    Q_OBJECT

public:
    // Why a balance read is asked for; only a user action may reach the network.
    enum class LocalWalletBalanceReadReason { unrequested, afterAdding, walletRefresh, refreshAll };
    Q_ENUM(LocalWalletBalanceReadReason)

    WalletFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);

    // network is "mainnet" or "testnet". Returns the new wallet (as a map) when it was
    // added and saved, else an invalid value.
    Q_INVOKABLE QVariant addLocalWallet(const QString& name, const QString& address, const QString& network);
    Q_INVOKABLE void removeLocalWallet(const QString& id);
    Q_INVOKABLE void copyLocalWalletAddress(const QString& id);
    // Starts a read without waiting (the views' form).
    Q_INVOKABLE void readLocalWallet(const QString& id, LocalWalletBalanceReadReason reason);
    Q_INVOKABLE void readAllLocalWallets(LocalWalletBalanceReadReason reason);

    QCoro::Task<> refreshLocalWallet(QString id, LocalWalletBalanceReadReason reason);
    QCoro::Task<> refreshAllLocalWallets(LocalWalletBalanceReadReason reason);

    // The workspace's loads call it; the list, snapshots and in-flight marks follow.
    void loadLocalWallets();
    // The workspace's resets call it: the wallet state in memory is forgotten.
    void dropLocalWallets();

    const std::vector<wallet::LocalWalletProfile>& wallets() const { return wallets_; }
    const std::map<std::string, wallet::LocalWalletSnapshot>& snapshots() const { return snapshots_; }

    static QVariantMap profileVariant(const wallet::LocalWalletProfile& profile);
    static QVariantMap snapshotVariant(const wallet::LocalWalletSnapshot& snapshot);

signals:
    // The platform's pasteboard is the desktop's: it puts this text on the clipboard.
    void pasteboardTextRequested(const QString& text);

private:
    std::optional<std::string> ownerKey() const;
    // The owner's stored list is in memory before anything is saved over it.
    bool ensureLoaded(const std::string& owner);
    // One read; returns the failure's sentence, if any.
    QCoro::Task<std::optional<QString>> readOne(QString id, LocalWalletBalanceReadReason reason);
    void publish();

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    std::vector<wallet::LocalWalletProfile> wallets_;
    std::map<std::string, wallet::LocalWalletSnapshot> snapshots_;
    // Wallet id -> the read that marked it; a read clears only its own mark.
    std::map<std::string, quint64> refreshing_;
    quint64 nextRead_ = 0;
    // The owner whose stored list was last loaded; saves go only over a loaded list.
    std::optional<std::string> loadedOwner_;
};

}  // namespace velmora::app
