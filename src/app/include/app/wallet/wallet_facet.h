#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "wallet/local_wallet_records.h"

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;
struct PrivateOfferResults;

// Watch-only wallets: add, remove, balance reads on request, copying an address, and the
// owner's list loaded with the signed-in workspace. Every outcome is one sentence in
// AppModel.localWalletMessage; balances live in memory only. Reached as appModel.wallet.
// It also runs the Wallet page's on-device offer searches and keeps the page's two stored
// preferences.
class WalletFacet final : public QObject {
    Q_OBJECT
    // AppModel's wallet state, under the facet that owns it.
    Q_PROPERTY(QVariantList localWallets READ localWallets NOTIFY localWalletsChanged)
    Q_PROPERTY(QVariantMap localWalletSnapshots READ localWalletSnapshots NOTIFY localWalletSnapshotsChanged)
    Q_PROPERTY(QStringList refreshingLocalWalletIDs READ refreshingLocalWalletIDs NOTIFY refreshingLocalWalletIDsChanged)
    Q_PROPERTY(QString localWalletMessage READ localWalletMessage NOTIFY localWalletMessageChanged)
    // A message is held, even an empty one (QML sees no difference between none and empty).
    Q_PROPERTY(bool hasLocalWalletMessage READ hasLocalWalletMessage NOTIFY localWalletMessageChanged)
    // The message says why balance reads failed and "Try again" can read those wallets again.
    Q_PROPERTY(bool canRetryBalanceReads READ canRetryBalanceReads NOTIFY balanceReadFailuresChanged)
    // The banner's headline over the failure's own sentence: which wallets could not be read.
    Q_PROPERTY(QString balanceReadFailureTitle READ balanceReadFailureTitle NOTIFY balanceReadFailuresChanged)
    // Wallet id -> why its last read failed, for the wallets whose last read failed: their
    // cards say so until a read succeeds.
    Q_PROPERTY(QVariantMap balanceReadFailures READ balanceReadFailures NOTIFY balanceReadFailuresChanged)
    // The page's preferences, stored at once.
    Q_PROPERTY(bool hidesBalances READ hidesBalances WRITE setHidesBalances NOTIFY hidesBalancesChanged)
    Q_PROPERTY(bool privateOffersEnabled READ privateOffersEnabled NOTIFY privateOffersChanged)
    // The latest offer search: "idle", "loading", "noLocalContext", "ready" (with the
    // catalog's count) or "failed" (with the failure's sentence).
    Q_PROPERTY(QString privateOfferState READ privateOfferState NOTIFY privateOffersChanged)
    Q_PROPERTY(int privateOfferCatalogCount READ privateOfferCatalogCount NOTIFY privateOffersChanged)
    Q_PROPERTY(QString privateOfferFailure READ privateOfferFailure NOTIFY privateOffersChanged)
    Q_PROPERTY(QVariantList privateOfferMatches READ privateOfferMatches NOTIFY privateOffersChanged)
    Q_PROPERTY(int privateOfferDocumentsConsidered READ privateOfferDocumentsConsidered NOTIFY privateOffersChanged)

public:
    // Why a balance read is asked for; only a user action may reach the network.
    enum class LocalWalletBalanceReadReason { unrequested, afterAdding, walletRefresh, refreshAll };
    Q_ENUM(LocalWalletBalanceReadReason)

    WalletFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);
    ~WalletFacet() override;

    // network is "mainnet" or "testnet". Returns the new wallet (as a map) when it was
    // added and saved, else an invalid value.
    Q_INVOKABLE QVariant addLocalWallet(const QString& name, const QString& address, const QString& network);
    Q_INVOKABLE void removeLocalWallet(const QString& id);
    Q_INVOKABLE void copyLocalWalletAddress(const QString& id);
    // Starts a read without waiting (the views' form).
    Q_INVOKABLE void readLocalWallet(const QString& id, LocalWalletBalanceReadReason reason);
    Q_INVOKABLE void readAllLocalWallets(LocalWalletBalanceReadReason reason);
    // The notice's close button.
    Q_INVOKABLE void dismissLocalWalletMessage();
    // The notice's "Try again": reads again every wallet whose last read failed.
    Q_INVOKABLE void retryFailedBalanceReads();
    bool canRetryBalanceReads() const;
    QString balanceReadFailureTitle() const;
    QVariantMap balanceReadFailures() const;
    // Why the address cannot be stored on that network, at once while the user types; empty
    // for an empty field or an address the network accepts.
    Q_INVOKABLE QString addressProblem(const QString& address, const QString& network) const;
    // Opens the wallet's block-explorer page in the browser (https only).
    Q_INVOKABLE void openLocalWalletExplorer(const QString& id);

    // Offers: "Find private offers" switches them on and searches; "Refresh offers" searches
    // (findPrivateOffers starts one without waiting); "Turn off" forgets the outcome. A newer
    // search, "Turn off" or a fresh page drops whatever an older search still brings back.
    Q_INVOKABLE void enablePrivateOffers();
    Q_INVOKABLE void findPrivateOffers();
    Q_INVOKABLE void turnOffPrivateOffers();
    // A freshly opened page starts from no search.
    Q_INVOKABLE void resetPrivateOfferSearch();
    // Opens the sponsor's page of a matched offer of the latest search (https only).
    Q_INVOKABLE void openPrivateOffer(const QString& offerID);
    QCoro::Task<> searchPrivateOffers();

    QVariantList localWallets() const;
    QVariantMap localWalletSnapshots() const;
    QStringList refreshingLocalWalletIDs() const;
    QString localWalletMessage() const;
    bool hasLocalWalletMessage() const { return !localWalletMessage().isNull(); }
    bool hidesBalances() const { return hidesBalances_; }
    void setHidesBalances(bool hides);
    bool privateOffersEnabled() const { return privateOffersEnabled_; }
    QString privateOfferState() const { return offerState_; }
    int privateOfferCatalogCount() const { return offerCatalogCount_; }
    QString privateOfferFailure() const { return offerFailure_; }
    QVariantList privateOfferMatches() const;
    int privateOfferDocumentsConsidered() const;

    static std::string hidesBalancesKey();
    static std::string privateOffersEnabledKey();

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

Q_SIGNALS:
    void localWalletsChanged();
    void localWalletSnapshotsChanged();
    void refreshingLocalWalletIDsChanged();
    void localWalletMessageChanged();
    void balanceReadFailuresChanged();
    void hidesBalancesChanged();
    void privateOffersChanged();
    // The platform's pasteboard is the desktop's: it puts this text on the clipboard.
    void pasteboardTextRequested(const QString& text);

private:
    std::optional<std::string> ownerKey() const;
    // The owner's stored list is in memory before anything is saved over it.
    bool ensureLoaded(const std::string& owner);
    // One read; returns the failure's sentence, if any.
    QCoro::Task<std::optional<QString>> readOne(QString id, LocalWalletBalanceReadReason reason);
    void publish();
    void setPrivateOffersEnabled(bool enabled);
    // Ends the running search: its outcome is dropped and its download stopped.
    void abandonOfferSearch();
    void setOfferOutcome(QString state, int catalogCount = 0, QString failure = {});
    void openWebPage(const QString& url) const;

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    std::vector<wallet::LocalWalletProfile> wallets_;
    std::map<std::string, wallet::LocalWalletSnapshot> snapshots_;
    // Wallet id -> the read that marked it; a read clears only its own mark.
    std::map<std::string, quint64> refreshing_;
    // Wallets whose last read failed, each with its failure's sentence, and the sentence the
    // message last took from a failure.
    std::map<std::string, QString> failedReads_;
    QString readFailureMessage_;
    quint64 nextRead_ = 0;
    // The owner whose stored list was last loaded; saves go only over a loaded list.
    std::optional<std::string> loadedOwner_;

    bool hidesBalances_ = false;
    bool privateOffersEnabled_ = false;
    QString offerState_ = QStringLiteral("idle");
    int offerCatalogCount_ = 0;
    QString offerFailure_;
    // The latest search's matches and signals (kept apart: the matcher's header cannot follow Qt's).
    std::unique_ptr<PrivateOfferResults> offers_;
    // Bumped by every search, "Turn off" and reset; a search keeps its outcome only while current.
    quint64 offerSearch_ = 0;
    std::stop_source offerStop_;
};

}  // namespace velmora::app
