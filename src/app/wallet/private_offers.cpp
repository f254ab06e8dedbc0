// The Wallet page's side of the facet: its stored preferences, the on-device offer search,
// and the links it opens.
#include "private_offer_matching.h"

#include <QPointer>
#include <QUrl>
#include <memory>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/wallet/wallet_facet.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "platform/app_identity.h"

namespace velmora::app {

namespace {

// The page's keys follow the bundle identifier without its last component.
std::string pageKey(std::string_view suffix) {
    const std::string_view bundle = platform::kBundleIdentifier;
    return std::string(bundle.substr(0, bundle.rfind('.'))) + std::string(suffix);
}

// The page still follows a choice whose write failed; it is only not remembered after a restart.
void storePreference(platform::UserDefaults& defaults, const std::string& key, bool value) {
    try {
        defaults.set(key, value);
    } catch (const std::exception&) {
    }
}

bool isWebPage(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

}  // namespace

std::string WalletFacet::hidesBalancesKey() { return pageKey(".wallet-hide-balances"); }
std::string WalletFacet::privateOffersEnabledKey() { return pageKey(".private-offers-enabled"); }

QVariantList WalletFacet::localWallets() const { return model_.localWallets(); }
QVariantMap WalletFacet::localWalletSnapshots() const { return model_.localWalletSnapshots(); }
QStringList WalletFacet::refreshingLocalWalletIDs() const { return model_.refreshingLocalWalletIDs(); }
QString WalletFacet::localWalletMessage() const { return model_.localWalletMessage(); }

void WalletFacet::dismissLocalWalletMessage() { model_.setLocalWalletMessage(QString()); }

void WalletFacet::setHidesBalances(bool hides) {
    if (hides == hidesBalances_) return;
    hidesBalances_ = hides;
    storePreference(*services_.defaults, hidesBalancesKey(), hides);
    Q_EMIT hidesBalancesChanged();
}

void WalletFacet::setPrivateOffersEnabled(bool enabled) {
    if (enabled == privateOffersEnabled_) return;
    privateOffersEnabled_ = enabled;
    storePreference(*services_.defaults, privateOffersEnabledKey(), enabled);
    Q_EMIT privateOffersChanged();
}

QString WalletFacet::addressProblem(const QString& address, const QString& network) const {
    const std::string normalized = wallet::normalizedAddress(address.toStdString());
    if (normalized.empty()) return {};
    const auto chosen = wallet::networkFromRawValue(network.toStdString()).value_or(wallet::LocalWalletNetwork::mainnet);
    if (wallet::accepts(chosen, normalized)) return {};
    return QString::fromUtf8(wallet::LocalWalletValidationError::invalidAddress(chosen).what());
}

void WalletFacet::openWebPage(const QString& url) const {
    if (!isWebPage(url) || !services_.openWebPage) return;
    services_.openWebPage(url.toStdString());
}

void WalletFacet::openLocalWalletExplorer(const QString& id) {
    const std::string key = id.toStdString();
    for (const auto& profile : wallets_) {
        if (profile.id != key) continue;
        if (const auto link = wallet::explorerURL(profile.network, profile.address)) openWebPage(toQString(*link));
        return;
    }
}

WalletFacet::~WalletFacet() = default;

int WalletFacet::privateOfferDocumentsConsidered() const { return offers_->snapshot.documentsConsidered; }

namespace {

QVariantMap matchVariant(const wallet::LocalPrivateOfferMatch& match) {
    const auto& offer = match.offer;
    return {{QStringLiteral("id"), toQString(offer.id)},
            {QStringLiteral("brandName"), toQString(offer.brandName)},
            {QStringLiteral("headline"), toQString(offer.headline)},
            {QStringLiteral("body"), toQString(offer.body)},
            {QStringLiteral("cta"), toQString(offer.cta)},
            {QStringLiteral("destinationUrl"), toQString(offer.destinationUrl)},
            {QStringLiteral("coverage"), match.coverage},
            {QStringLiteral("facetLabels"), toQStringList(match.facetLabels())},
            {QStringLiteral("localReasons"), toQStringList(match.localReasons)},
            {QStringLiteral("localSourceTitles"), toQStringList(match.localSourceTitles)}};
}

}  // namespace

QVariantList WalletFacet::privateOfferMatches() const {
    QVariantList list;
    for (const auto& match : offers_->matches) list.push_back(matchVariant(match));
    return list;
}

void WalletFacet::openPrivateOffer(const QString& offerID) {
    const std::string key = offerID.toStdString();
    for (const auto& match : offers_->matches) {
        if (match.offer.id == key) return openWebPage(toQString(match.offer.destinationUrl));
    }
}

void WalletFacet::abandonOfferSearch() {
    ++offerSearch_;
    offerStop_.request_stop();
    offerStop_ = std::stop_source();
}

void WalletFacet::setOfferOutcome(QString state, int catalogCount, QString failure) {
    offerState_ = std::move(state);
    offerCatalogCount_ = catalogCount;
    offerFailure_ = std::move(failure);
    Q_EMIT privateOffersChanged();
}

void WalletFacet::resetPrivateOfferSearch() {
    abandonOfferSearch();
    offers_->matches.clear();
    offers_->snapshot = wallet::LocalPrivateOfferSignalSnapshot::empty();
    setOfferOutcome(QStringLiteral("idle"));
}

void WalletFacet::enablePrivateOffers() {
    setPrivateOffersEnabled(true);
    findPrivateOffers();
}

void WalletFacet::findPrivateOffers() { searchPrivateOffers(); }

void WalletFacet::turnOffPrivateOffers() {
    setPrivateOffersEnabled(false);
    resetPrivateOfferSearch();
}

QCoro::Task<> WalletFacet::searchPrivateOffers() {
    abandonOfferSearch();
    const quint64 search = offerSearch_;
    const std::stop_token stop = offerStop_.get_token();
    offers_->matches.clear();
    Q_EMIT privateOffersChanged();

    // The published vault is read on a worker, shared, not copied: a large one would hold the
    // window for seconds.
    auto shared = workspace_.privateState().localDataVault.shared();
    QPointer<WalletFacet> self(this);
    auto collect = [shared] { return privateOfferSignals(shared.get()); };
    auto snapshot = co_await runOnWorker(std::move(collect));
    if (!self || search != offerSearch_) co_return;
    offers_->snapshot = std::move(snapshot);
    if (offers_->snapshot.documentsConsidered <= 0) {
        // Nothing local to match: no request is sent.
        setOfferOutcome(QStringLiteral("noLocalContext"));
        co_return;
    }
    setOfferOutcome(QStringLiteral("loading"));

    std::optional<wallet::LocalPrivateOfferCatalog> catalog;
    QString failure;
    // Nothing is declared inside the try: GCC 12 destroys such locals twice across a suspension.
    auto fetchCatalog = [fetch = services_.fetchOfferCatalog, stop] { return fetch(stop); };
    auto download = runOnWorker(std::move(fetchCatalog));
    try {
        catalog = co_await download;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // A newer search, "Turn off", a lock or a fresh page made this outcome stale.
    if (!self || search != offerSearch_) co_return;
    if (!catalog) {
        setOfferOutcome(QStringLiteral("failed"), 0, failure);
        co_return;
    }
    offers_->matches = wallet::LocalPrivateOfferMatcher::matches(*catalog, offers_->snapshot);
    setOfferOutcome(QStringLiteral("ready"), static_cast<int>(catalog->offers.size()));
}

}  // namespace velmora::app
