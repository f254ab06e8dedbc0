#include "wallet/local_wallet_balance_service.h"

#include <future>
#include <set>

#include "capped_https_get.h"
#include "url_text.h"

namespace velmora::wallet {

namespace {

using Error = LocalWalletBalanceError;

}  // namespace

LocalWalletBalanceError::LocalWalletBalanceError(Kind kind, int status, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status) {}

LocalWalletBalanceError LocalWalletBalanceError::httpFailure(int status) {
    if (status == 429) return {Kind::httpFailure, status, "The public chain reader is busy. Wait a moment, then refresh again."};
    return {Kind::httpFailure, status,
            "Wallet balances are taking a moment (HTTP " + std::to_string(status) +
                "). Nothing changed\u2014try again shortly."};
}
LocalWalletBalanceError LocalWalletBalanceError::invalidAddress() {
    return {Kind::invalidAddress, 0, "This public address does not match the selected Stacks network."};
}
LocalWalletBalanceError LocalWalletBalanceError::invalidResponse() {
    return {Kind::invalidResponse, 0,
            "The chain returned wallet data this build could not read safely. Nothing changed locally."};
}
LocalWalletBalanceError LocalWalletBalanceError::responseTooLarge() {
    return {Kind::responseTooLarge, 0,
            "The chain response was larger than Tolva Local will accept. Nothing was saved."};
}
LocalWalletBalanceError LocalWalletBalanceError::unreadableBalance() {
    return {Kind::unreadableBalance, 0,
            "The chain returned wallet data this build could not read safely. Nothing changed locally."};
}

LocalWalletBalanceService::LocalWalletBalanceService(LocalWalletAPIOrigins origins,
                                                     std::optional<std::filesystem::path> testCertificateAuthorityFile,
                                                     std::chrono::milliseconds wholeExchange)
    : origins_(std::move(origins)),
      session_(makeCappedSession(kMaximumResponseBytes, std::move(testCertificateAuthorityFile), wholeExchange)) {}

Json LocalWalletBalanceService::fetch(LocalWalletNetwork network, const std::string& path, std::stop_token stop) const {
    const std::string& base = origins_.of(network);
    const std::string url = base + path;
    const auto host = urlHost(url);
    if (urlScheme(url) != "https" || !host || host != urlHost(base)) throw Error::invalidResponse();

    const CappedResponse response = cappedGet(*session_, kMaximumResponseBytes, url, stop);
    if (response.status != 0 && response.status != 200) throw Error::httpFailure(static_cast<int>(response.status));
    if (response.tooLarge) throw Error::responseTooLarge();
    try {
        return records::parseJSON(response.body);
    } catch (const std::exception&) {
        throw Error::invalidResponse();
    }
}

LocalWalletSnapshot LocalWalletBalanceService::snapshot(const LocalWalletProfile& profile, std::stop_token stop) const {
    if (!accepts(profile.network, profile.address)) throw Error::invalidAddress();
    // The checked form goes into the path, escaped as one segment.
    const std::string address = percentEncodedPathSegment(normalizedAddress(profile.address));
    const std::string principal = "/extended/v3/principals/" + address;
    const auto network = profile.network;

    std::stop_source stopAll;
    const std::stop_callback forward(stop, [&stopAll] { stopAll.request_stop(); });
    const auto token = stopAll.get_token();
    const auto decoded = [](auto decode) {
        return [decode](const Json& json) {
            try {
                return decode(json);
            } catch (const Error&) {
                throw;
            } catch (const std::exception&) {
                throw Error::invalidResponse();
            }
        };
    };
    auto native = std::async(std::launch::async, [&, token] {
        return decoded(&STXResponse::fromJSON)(fetch(network, principal + "/balances/stx", token));
    });
    auto holdings = std::async(std::launch::async, [&, token] {
        return decoded(&FungibleResponse::fromJSON)(
            fetch(network, principal + "/balances/ft?limit=" + std::to_string(kHoldingsPageLimit), token));
    });
    auto pepe = std::async(std::launch::async, [&, token] { return fetchBitcoinPepeIfNeeded(profile, address, token); });

    // Futures of different types: wait on each before a failure leaves this frame.
    const auto waitAll = [&] {
        stopAll.request_stop();
        if (holdings.valid()) holdings.wait();
        if (pepe.valid()) pepe.wait();
    };
    STXResponse stx;
    FungibleResponse page;
    std::optional<FungibleItem> fixedToken;
    try {
        stx = native.get();
        page = holdings.get();
        fixedToken = pepe.get();
    } catch (...) {
        waitAll();
        throw;
    }

    const auto nativeAmount =
        LocalWalletAsset::normalizedAtomicAmount(stx.available ? *stx.available : stx.balance.value_or(""));
    if (!nativeAmount) throw Error::unreadableBalance();

    const auto tokens = tokenList(std::move(page.results), fixedToken);
    const auto metadata = metadataByAssetIdentifier(tokens, network, token);
    std::vector<LocalWalletAsset> assets{nativeAsset(*nativeAmount)};
    for (const auto& item : tokens) {
        const auto found = metadata.find(item.assetIdentifier);
        assets.push_back(asset(item, found == metadata.end() ? std::nullopt : std::optional(found->second), network));
    }
    return {profile.id, profile.address, network, std::move(assets), records::currentDate()};
}

std::optional<FungibleItem> LocalWalletBalanceService::fetchBitcoinPepeIfNeeded(const LocalWalletProfile& profile,
                                                                                const std::string& addressSegment,
                                                                                std::stop_token stop) const {
    if (profile.network != LocalWalletNetwork::mainnet) return std::nullopt;
    const Json json = fetch(LocalWalletNetwork::mainnet,
                            "/extended/v3/principals/" + addressSegment + "/balances/ft/" +
                                percentEncodedPathSegment(bitcoinPepeAssetIdentifier),
                            stop);
    try {
        return FungibleItem::fromJSON(json);
    } catch (const std::exception&) {
        throw Error::invalidResponse();
    }
}

std::map<std::string, TokenMetadata> LocalWalletBalanceService::metadataByAssetIdentifier(
    const std::vector<FungibleItem>& items, LocalWalletNetwork network, std::stop_token stop) const {
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::future<std::optional<TokenMetadata>>>> reads;
    for (const auto& item : items) {
        if (!seen.insert(item.assetIdentifier).second) continue;
        const auto contract = tokenContract(item.assetIdentifier);
        if (!contract) continue;
        const std::string path = "/metadata/v1/ft/" + percentEncodedPathSegment(*contract);
        reads.emplace_back(item.assetIdentifier,
                           std::async(std::launch::async, [this, network, path, stop]() -> std::optional<TokenMetadata> {
                               // Metadata only labels a token: any failure leaves its fallbacks.
                               try {
                                   return TokenMetadata::fromJSON(fetch(network, path, stop));
                               } catch (...) {
                                   return std::nullopt;
                               }
                           }));
    }
    std::map<std::string, TokenMetadata> out;
    for (auto& [identifier, read] : reads) {
        if (auto metadata = read.get()) out.emplace(identifier, std::move(*metadata));
    }
    return out;
}

}  // namespace velmora::wallet
