#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/dates.h"
#include "records/json_coding.h"

namespace velmora::wallet {

using records::Date;
using records::Json;

// The Stacks network a watch-only wallet belongs to, stored by its raw value.
enum class LocalWalletNetwork { mainnet, testnet };

inline constexpr LocalWalletNetwork kAllLocalWalletNetworks[] = {LocalWalletNetwork::mainnet,
                                                                  LocalWalletNetwork::testnet};

std::string rawValue(LocalWalletNetwork network);  // "mainnet" / "testnet"
std::string title(LocalWalletNetwork network);     // "Mainnet" / "Testnet"
// Only the two exact raw values; nullopt otherwise.
std::optional<LocalWalletNetwork> networkFromRawValue(std::string_view raw);

// The https origin of the public chain API of each network. Tests point it at a local server.
std::string apiBaseURL(LocalWalletNetwork network);
// Whether the text (trimmed, upper-cased) is a public address of this network.
bool accepts(LocalWalletNetwork network, std::string_view address);
// The address trimmed and upper-cased: the form that is checked, stored and sent.
std::string normalizedAddress(std::string_view address);
// The address's page on the public block explorer; nullopt only when no URL can be formed.
std::optional<std::string> explorerURL(LocalWalletNetwork network, std::string_view address);

// Why a new wallet is refused; what() is the fixed sentence.
class LocalWalletValidationError final : public std::runtime_error {
public:
    enum class Kind { invalidAddress, missingName };
    static LocalWalletValidationError invalidAddress(LocalWalletNetwork network);
    static LocalWalletValidationError missingName();

    Kind kind() const noexcept { return kind_; }
    std::optional<LocalWalletNetwork> network() const noexcept { return network_; }
    friend bool operator==(const LocalWalletValidationError& a, const LocalWalletValidationError& b) {
        return a.kind_ == b.kind_ && a.network_ == b.network_;
    }

private:
    LocalWalletValidationError(Kind kind, std::optional<LocalWalletNetwork> network, const std::string& message);
    Kind kind_;
    std::optional<LocalWalletNetwork> network_;
};

// One stored watch-only wallet.
struct LocalWalletProfile {
    std::string id;
    std::string name;
    std::string address;
    LocalWalletNetwork network = LocalWalletNetwork::mainnet;
    Date createdAt{};

    // First 9 characters, "…", last 7; addresses under 19 characters unchanged.
    std::string shortAddress() const;

    // Keys "id", "name", "address", "network", "createdAt"; all required.
    Json toJSON() const;
    static LocalWalletProfile fromJSON(const Json& json, std::string_view path);

    bool operator==(const LocalWalletProfile&) const = default;
};

// One line of a balance read; never stored.
struct LocalWalletAsset {
    enum class Kind { native, fungible };

    Kind kind = Kind::native;
    std::string name;
    std::string symbol;
    std::string amountAtomic;  // decimal digits in the smallest unit
    std::optional<int> decimals;
    std::optional<std::string> assetIdentifier;
    bool metadataResolved = false;

    // assetIdentifier, else "native:" + symbol.
    std::string id() const;
    // The tile's amount: grouped atomic units when decimals are unknown.
    std::string displayAmount() const;

    // Trimmed; 1 to 100 ASCII digits without their leading zeros ("0" for zeros only).
    static std::optional<std::string> normalizedAtomicAmount(std::string_view raw);
    // Digit-string arithmetic: truncated to maximumFractionDigits, dropped non-zero digits
    // marked with "…", amounts below the smallest shown step as "<0.0…1".
    static std::string formattedAtomicAmount(std::string_view amount, int decimals, int maximumFractionDigits);
    // Groups of three digits joined with ","; malformed text groups as "0".
    static std::string grouped(std::string_view digits);

    bool operator==(const LocalWalletAsset&) const = default;
};

std::string rawValue(LocalWalletAsset::Kind kind);  // "native" / "fungible"

// The result of one balance read of one wallet; kept in memory only.
struct LocalWalletSnapshot {
    std::string walletID;
    std::string address;
    LocalWalletNetwork network = LocalWalletNetwork::mainnet;
    std::vector<LocalWalletAsset> assets;
    Date readAt{};

    bool operator==(const LocalWalletSnapshot&) const = default;
};

}  // namespace velmora::wallet
