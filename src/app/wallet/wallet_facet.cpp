#include "private_offer_matching.h"
#include "records/lists.h"
#include "wallet/local_wallet_store.h"

#include "app/wallet/wallet_facet.h"

#include <QPointer>
#include <QUuid>
#include <algorithm>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "records/text.h"
#include "wallet/unicode_text.h"

namespace velmora::app {

namespace {

using wallet::LocalWalletNetwork;
using wallet::LocalWalletProfile;
using wallet::LocalWalletSnapshot;

const char* kReadRefused = "Tolva did not contact Hiro because this balance read was not explicitly requested.";
const char* kReadStored =
    "Balances refreshed through Hiro. Your public address was sent for this read; Tolva still has no keys or "
    "spending access.";

}  // namespace

WalletFacet::WalletFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model),
      model_(model),
      services_(services),
      workspace_(workspace),
      offers_(std::make_unique<PrivateOfferResults>()) {
    auto& hooks = workspace_.hooks();
    hooks.loadLocalWallets = [this] { loadLocalWallets(); };
    hooks.dropLocalWallets = [this] { dropLocalWallets(); };
    connect(&model_, &AppModel::localWalletsChanged, this, &WalletFacet::localWalletsChanged);
    connect(&model_, &AppModel::localWalletSnapshotsChanged, this, &WalletFacet::localWalletSnapshotsChanged);
    connect(&model_, &AppModel::refreshingLocalWalletIDsChanged, this, &WalletFacet::refreshingLocalWalletIDsChanged);
    connect(&model_, &AppModel::localWalletMessageChanged, this, &WalletFacet::localWalletMessageChanged);
    connect(&model_, &AppModel::localWalletMessageChanged, this, &WalletFacet::balanceReadFailuresChanged);
    hidesBalances_ = services_.defaults->boolean(hidesBalancesKey()).value_or(false);
    privateOffersEnabled_ = services_.defaults->boolean(privateOffersEnabledKey()).value_or(false);
    // Matches come from the private vault: they go with it.
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, &WalletFacet::resetPrivateOfferSearch);
    connect(&workspace_, &WorkspaceFacet::signingOut, this, &WalletFacet::resetPrivateOfferSearch);
}

QVariantMap WalletFacet::profileVariant(const LocalWalletProfile& profile) {
    return {{QStringLiteral("id"), toQString(profile.id)},
            {QStringLiteral("name"), toQString(profile.name)},
            {QStringLiteral("address"), toQString(profile.address)},
            {QStringLiteral("network"), toQString(wallet::rawValue(profile.network))},
            {QStringLiteral("networkTitle"), toQString(wallet::title(profile.network))},
            {QStringLiteral("createdAt"), toQString(records::iso8601Text(profile.createdAt))},
            {QStringLiteral("shortAddress"), toQString(profile.shortAddress())},
            {QStringLiteral("explorerURL"),
             toQString(wallet::explorerURL(profile.network, profile.address).value_or(""))}};
}

QVariantMap WalletFacet::snapshotVariant(const LocalWalletSnapshot& snapshot) {
    QVariantList assets;
    for (const auto& asset : snapshot.assets) {
        assets.push_back(QVariantMap{
            {QStringLiteral("id"), toQString(asset.id())},
            {QStringLiteral("kind"), toQString(wallet::rawValue(asset.kind))},
            {QStringLiteral("name"), toQString(asset.name)},
            {QStringLiteral("symbol"), toQString(asset.symbol)},
            {QStringLiteral("amountAtomic"), toQString(asset.amountAtomic)},
            {QStringLiteral("decimals"), asset.decimals ? QVariant(*asset.decimals) : QVariant()},
            {QStringLiteral("assetIdentifier"),
             asset.assetIdentifier ? QVariant(toQString(*asset.assetIdentifier)) : QVariant()},
            {QStringLiteral("metadataResolved"), asset.metadataResolved},
            {QStringLiteral("displayAmount"), toQString(asset.displayAmount())}});
    }
    return {{QStringLiteral("walletID"), toQString(snapshot.walletID)},
            {QStringLiteral("address"), toQString(snapshot.address)},
            {QStringLiteral("network"), toQString(wallet::rawValue(snapshot.network))},
            {QStringLiteral("assets"), assets},
            {QStringLiteral("readAt"), toQString(records::iso8601Text(snapshot.readAt))}};
}

void WalletFacet::publish() {
    QVariantList list;
    for (const auto& profile : wallets_) list.push_back(profileVariant(profile));
    model_.setLocalWallets(list);
    QVariantMap snapshots;
    for (const auto& [id, snapshot] : snapshots_) snapshots.insert(toQString(id), snapshotVariant(snapshot));
    model_.setLocalWalletSnapshots(snapshots);
    QStringList refreshing;
    for (const auto& [id, read] : refreshing_) refreshing.push_back(toQString(id));
    model_.setRefreshingLocalWalletIDs(refreshing);
    Q_EMIT balanceReadFailuresChanged();
}

std::optional<std::string> WalletFacet::ownerKey() const {
    const auto keys = workspace_.sessionOwnerKeys();
    if (keys.empty()) return std::nullopt;
    return keys.front();
}

bool WalletFacet::ensureLoaded(const std::string& owner) {
    if (loadedOwner_ == owner) return true;
    try {
        wallets_ = services_.localWalletStore->load(owner);
        loadedOwner_ = owner;
        publish();
        return true;
    } catch (const std::exception& error) {
        model_.setLocalWalletMessage(QString::fromUtf8(error.what()));
        return false;
    }
}

QVariant WalletFacet::addLocalWallet(const QString& name, const QString& address, const QString& network) {
    const auto owner = ownerKey();
    if (!owner) {
        model_.setLocalWalletMessage(QStringLiteral("Sign in before adding a local wallet."));
        return {};
    }
    const std::string trimmedName = records::text::trimmed(name.toStdString());
    if (trimmedName.empty()) {
        model_.setLocalWalletMessage(QString::fromUtf8(wallet::LocalWalletValidationError::missingName().what()));
        return {};
    }
    const auto chosen = wallet::networkFromRawValue(network.toStdString()).value_or(LocalWalletNetwork::mainnet);
    const std::string normalized = wallet::normalizedAddress(address.toStdString());
    if (!wallet::accepts(chosen, normalized)) {
        model_.setLocalWalletMessage(
            QString::fromUtf8(wallet::LocalWalletValidationError::invalidAddress(chosen).what()));
        return {};
    }
    if (!ensureLoaded(*owner)) return {};

    // Whole seconds: the stored date has no fraction, so the wallet reads back equal.
    const auto now = std::chrono::floor<std::chrono::seconds>(records::currentDate());
    LocalWalletProfile profile{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(),
                               wallet::text::characterPrefix(trimmedName, 48), normalized, chosen, now};
    const bool duplicate = std::any_of(wallets_.begin(), wallets_.end(), [&](const LocalWalletProfile& listed) {
        return listed.network == profile.network && listed.address == profile.address;
    });
    if (duplicate) {
        model_.setLocalWalletMessage(QStringLiteral("That public address is already in your local wallet list."));
        return {};
    }
    wallets_.insert(wallets_.begin(), profile);
    try {
        services_.localWalletStore->save(wallets_, *owner);
    } catch (const std::exception& error) {
        // Nothing was stored: the list shows no wallet that would vanish at the next start
        // and would block adding it again.
        wallets_.erase(wallets_.begin());
        model_.setLocalWalletMessage(QString::fromUtf8(error.what()));
        return {};
    }
    publish();
    model_.setLocalWalletMessage(
        toQString(profile.name) +
        QStringLiteral(" is encrypted on this device. No network lookup happened; choose Read balances or Refresh when "
                       "you want one."));
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
    return profileVariant(profile);
}

void WalletFacet::removeLocalWallet(const QString& id) {
    const auto owner = ownerKey();
    const std::string key = id.toStdString();
    const auto found = std::find_if(wallets_.begin(), wallets_.end(), [&](const auto& w) { return w.id == key; });
    if (!owner || found == wallets_.end()) return;
    if (!ensureLoaded(*owner)) return;
    const std::string name = found->name;
    const auto kept = wallets_;
    std::erase_if(wallets_, [&](const LocalWalletProfile& w) { return w.id == key; });
    snapshots_.erase(key);
    refreshing_.erase(key);
    failedReads_.erase(key);
    try {
        services_.localWalletStore->save(wallets_, *owner);
    } catch (const std::exception& error) {
        wallets_ = kept;
        publish();
        model_.setLocalWalletMessage(QString::fromUtf8(error.what()));
        return;
    }
    publish();
    model_.setLocalWalletMessage(QStringLiteral("Removed ") + toQString(name) +
                                 QStringLiteral(" from this device. The blockchain wallet and funds were not changed."));
    if (workspace_.hooks().refreshLocalStorageReport) workspace_.hooks().refreshLocalStorageReport();
}

void WalletFacet::copyLocalWalletAddress(const QString& id) {
    const std::string key = id.toStdString();
    const auto found = std::find_if(wallets_.begin(), wallets_.end(), [&](const auto& w) { return w.id == key; });
    if (found == wallets_.end()) return;
    Q_EMIT pasteboardTextRequested(toQString(found->address));
    model_.setLocalWalletMessage(QStringLiteral("Copied ") + toQString(found->name) +
                                 QStringLiteral("'s public address."));
}

bool WalletFacet::canRetryBalanceReads() const {
    return !failedReads_.empty() && !readFailureMessage_.isEmpty() && localWalletMessage() == readFailureMessage_;
}

QString WalletFacet::balanceReadFailureTitle() const {
    if (!canRetryBalanceReads()) return {};
    std::vector<std::string> names;
    for (const auto& profile : wallets_)
        if (failedReads_.count(profile.id)) names.push_back(profile.name);
    return QStringLiteral("Tolva could not read the balances of ") + toQString(records::text::listed(names)) +
           QStringLiteral(".");
}

QVariantMap WalletFacet::balanceReadFailures() const {
    QVariantMap failures;
    for (const auto& [id, failure] : failedReads_) failures.insert(toQString(id), failure);
    return failures;
}

void WalletFacet::retryFailedBalanceReads() {
    std::vector<std::string> failed;
    for (const auto& [id, failure] : failedReads_) failed.push_back(id);
    for (const auto& id : failed) refreshLocalWallet(toQString(id), LocalWalletBalanceReadReason::walletRefresh);
}

void WalletFacet::readLocalWallet(const QString& id, LocalWalletBalanceReadReason reason) {
    refreshLocalWallet(id, reason);
}

void WalletFacet::readAllLocalWallets(LocalWalletBalanceReadReason reason) { refreshAllLocalWallets(reason); }

QCoro::Task<> WalletFacet::refreshLocalWallet(QString id, LocalWalletBalanceReadReason reason) {
    co_await readOne(std::move(id), reason);
}

QCoro::Task<std::optional<QString>> WalletFacet::readOne(QString id, LocalWalletBalanceReadReason reason) {
    if (reason == LocalWalletBalanceReadReason::unrequested) {
        model_.setLocalWalletMessage(QString::fromUtf8(kReadRefused));
        co_return std::nullopt;
    }
    const std::string key = id.toStdString();
    const auto found = std::find_if(wallets_.begin(), wallets_.end(), [&](const auto& w) { return w.id == key; });
    if (found == wallets_.end() || refreshing_.count(key)) co_return std::nullopt;
    const LocalWalletProfile profile = *found;
    const quint64 read = ++nextRead_;
    refreshing_[key] = read;
    publish();

    QPointer<WalletFacet> self(this);
    std::optional<LocalWalletSnapshot> snapshot;
    std::optional<QString> failure;
    try {
        auto reader = services_.readWalletBalances;
        auto work = runOnWorker([reader, profile] { return reader(profile); });
        snapshot = co_await work;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) co_return failure;
    const bool stillListed =
        std::any_of(wallets_.begin(), wallets_.end(), [&](const auto& w) { return w.id == key; });
    if (snapshot) {
        failedReads_.erase(key);
        if (stillListed) {
            snapshots_[key] = std::move(*snapshot);
            model_.setLocalWalletMessage(QString::fromUtf8(kReadStored));
        }
    } else if (failure) {
        if (stillListed) failedReads_[key] = *failure;
        readFailureMessage_ = *failure;
        model_.setLocalWalletMessage(*failure);
    }
    // A lock or reload in between may have started another read of this wallet.
    if (const auto mark = refreshing_.find(key); mark != refreshing_.end() && mark->second == read) {
        refreshing_.erase(mark);
    }
    publish();
    co_return failure;
}

QCoro::Task<> WalletFacet::refreshAllLocalWallets(LocalWalletBalanceReadReason reason) {
    if (reason == LocalWalletBalanceReadReason::unrequested) {
        model_.setLocalWalletMessage(QString::fromUtf8(kReadRefused));
        co_return;
    }
    QStringList ids;
    for (const auto& profile : wallets_) ids.push_back(toQString(profile.id));
    QPointer<WalletFacet> self(this);
    std::optional<QString> firstFailure;
    for (const auto& id : ids) {
        auto failure = co_await readOne(id, reason);
        if (!self) co_return;
        if (failure && !firstFailure) firstFailure = failure;
    }
    // A read that failed is not hidden behind a later success.
    if (firstFailure) {
        readFailureMessage_ = *firstFailure;
        model_.setLocalWalletMessage(*firstFailure);
    }
}

void WalletFacet::loadLocalWallets() {
    const auto owner = ownerKey();
    if (!owner) {
        dropLocalWallets();
        model_.setLocalWalletMessage(QString());
        return;
    }
    try {
        wallets_ = services_.localWalletStore->load(*owner);
        loadedOwner_ = owner;
    } catch (const std::exception& error) {
        model_.setLocalWalletMessage(QString::fromUtf8(error.what()));
        model_.setPrivateMemoryAccessNotice(QString::fromUtf8(WorkspaceFacet::kPrivateMemoryAccessNotice));
        if (workspace_.hooks().assistantWarnings) {
            model_.setAssistantWarning(workspace_.hooks().assistantWarnings(workspace_.soloThreadId.has_value()));
        }
        return;
    }
    std::erase_if(snapshots_, [&](const auto& entry) {
        return std::none_of(wallets_.begin(), wallets_.end(), [&](const auto& w) { return w.id == entry.first; });
    });
    std::erase_if(refreshing_, [&](const auto& entry) {
        return std::none_of(wallets_.begin(), wallets_.end(), [&](const auto& w) { return w.id == entry.first; });
    });
    publish();
}

void WalletFacet::dropLocalWallets() {
    wallets_.clear();
    snapshots_.clear();
    refreshing_.clear();
    failedReads_.clear();
    readFailureMessage_.clear();
    loadedOwner_.reset();
    publish();
}

}  // namespace velmora::app
