#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_http_session.h"
#include "wallet/local_wallet_records.h"

namespace velmora::wallet {

// Failures of a balance read; what() is the fixed sentence shown to the user.
class LocalWalletBalanceError final : public std::runtime_error {
public:
    enum class Kind { httpFailure, invalidAddress, invalidResponse, responseTooLarge, unreadableBalance };

    static LocalWalletBalanceError httpFailure(int status);
    static LocalWalletBalanceError invalidAddress();
    static LocalWalletBalanceError invalidResponse();
    static LocalWalletBalanceError responseTooLarge();
    static LocalWalletBalanceError unreadableBalance();

    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return status_; }  // httpFailure only; 0 otherwise
    friend bool operator==(const LocalWalletBalanceError& a, const LocalWalletBalanceError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

private:
    LocalWalletBalanceError(Kind kind, int status, const std::string& message);
    Kind kind_;
    int status_;
};

// The bodies the reader decodes, as it reads them.
struct STXResponse {
    std::optional<std::string> balance;
    std::optional<std::string> available;
    static STXResponse fromJSON(const Json& json);
};
struct FungibleItem {
    std::string assetIdentifier;  // "asset_identifier"
    std::string balance;
    static FungibleItem fromJSON(const Json& json, std::string_view path = "");
    bool operator==(const FungibleItem&) const = default;
};
struct FungibleResponse {
    std::vector<FungibleItem> results;
    static FungibleResponse fromJSON(const Json& json);
};
struct TokenMetadata {
    std::optional<std::string> name;
    std::optional<std::string> symbol;
    // A JSON integer, else a string holding a decimal integer; anything else is absent.
    std::optional<std::int64_t> decimals;
    static TokenMetadata fromJSON(const Json& json);
};

// The https origins of the public chain API, one per network.
struct LocalWalletAPIOrigins {
    std::string mainnet = apiBaseURL(LocalWalletNetwork::mainnet);
    std::string testnet = apiBaseURL(LocalWalletNetwork::testnet);
    const std::string& of(LocalWalletNetwork network) const {
        return network == LocalWalletNetwork::mainnet ? mainnet : testnet;
    }
};

// Reads one watch-only wallet's balances from the public chain API: the native STX balance,
// the first page of token holdings and, on mainnet, the fixed Bitcoin Pepe token, then each
// token's public metadata. Requests carry the public address and token identifiers in their
// paths and nothing else: https only, no redirects followed, no cookies, no cache, answers
// capped at 1,000,000 bytes while they arrive. Safe to use from several threads.
class LocalWalletBalanceService final {
public:
    static constexpr std::string_view bitcoinPepeAssetIdentifier =
        "SP1Z92MPDQEWZXW36VX71Q25HKF5K2EPCJ304F275.tokensoft-token-v4k68639zxz::tokensoft-token";
    static constexpr std::size_t kMaximumResponseBytes = 1'000'000;
    static constexpr std::size_t kHoldingsPageLimit = 12;
    // However slowly the bytes arrive, each read ends after this: the cap at 17 KB/s.
    static constexpr std::chrono::milliseconds kWholeExchangeLimit{60'000};

    // testCertificateAuthorityFile: tests only, trust exactly that certificate.
    explicit LocalWalletBalanceService(LocalWalletAPIOrigins origins = {},
                                       std::optional<std::filesystem::path> testCertificateAuthorityFile = {},
                                       std::chrono::milliseconds wholeExchange = kWholeExchangeLimit);

    // Blocks until every read has finished. Throws LocalWalletBalanceError, or the
    // transport's account::AccountTransportError unchanged (offline, time-out, TLS, stop).
    LocalWalletSnapshot snapshot(const LocalWalletProfile& profile, std::stop_token stop = {}) const;

    // Assembly rules; pure.
    static std::optional<std::string> tokenContract(std::string_view assetIdentifier);
    static std::string cleanLabel(const std::optional<std::string>& text, const std::string& fallback,
                                  std::size_t limit);
    static std::string fallbackSymbol(std::string_view assetIdentifier);
    static LocalWalletAsset asset(const FungibleItem& item, const std::optional<TokenMetadata>& metadata,
                                  LocalWalletNetwork network);
    static LocalWalletAsset nativeAsset(std::string amountAtomic);
    // The first 12 holdings, then the fixed token when it is not listed and its balance is not zero.
    static std::vector<FungibleItem> tokenList(std::vector<FungibleItem> holdings,
                                               const std::optional<FungibleItem>& bitcoinPepe);

private:
    Json fetch(LocalWalletNetwork network, const std::string& path, std::stop_token stop) const;
    std::optional<FungibleItem> fetchBitcoinPepeIfNeeded(const LocalWalletProfile& profile,
                                                         const std::string& addressSegment,
                                                         std::stop_token stop) const;
    std::map<std::string, TokenMetadata> metadataByAssetIdentifier(const std::vector<FungibleItem>& items,
                                                                   LocalWalletNetwork network,
                                                                   std::stop_token stop) const;

    LocalWalletAPIOrigins origins_;
    std::shared_ptr<const account::AccountHTTPSession> session_;
};

}  // namespace velmora::wallet
