#include "wallet/local_wallet_records.h"

#include <algorithm>

#include "records/text.h"
#include "wallet/unicode_text.h"
#include "url_text.h"

namespace velmora::wallet {

namespace {

// Stacks' c32 alphabet: no I, L, O or U.
constexpr std::string_view kAddressAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::string_view kExplorerHost = "explorer.hiro.so";

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

std::string networkDecodingFailure(std::string_view path, std::string_view raw) {
    return "Cannot initialize LocalWalletNetwork from invalid String value " + std::string(raw) + " at " +
           std::string(path);
}

}  // namespace

std::string rawValue(LocalWalletNetwork network) {
    return network == LocalWalletNetwork::mainnet ? "mainnet" : "testnet";
}

std::string title(LocalWalletNetwork network) {
    return network == LocalWalletNetwork::mainnet ? "Mainnet" : "Testnet";
}

std::optional<LocalWalletNetwork> networkFromRawValue(std::string_view raw) {
    if (raw == "mainnet") return LocalWalletNetwork::mainnet;
    if (raw == "testnet") return LocalWalletNetwork::testnet;
    return std::nullopt;
}

std::string apiBaseURL(LocalWalletNetwork network) {
    return network == LocalWalletNetwork::mainnet ? "https://api.hiro.so" : "https://api.testnet.hiro.so";
}

std::string normalizedAddress(std::string_view address) {
    // Only ASCII letters matter to the rule; anything else is refused by the alphabet check.
    std::string out = records::text::trimmed(address);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool accepts(LocalWalletNetwork network, std::string_view address) {
    const std::string text = normalizedAddress(address);
    const bool mainnetPrefix = text.starts_with("SP") || text.starts_with("SM");
    const bool testnetPrefix = text.starts_with("ST") || text.starts_with("SN");
    if (network == LocalWalletNetwork::mainnet ? !mainnetPrefix : !testnetPrefix) return false;
    // Every accepted character is one ASCII byte, so bytes count characters here; a
    // longer UTF-8 character fails the alphabet check below anyway.
    if (text.size() < 28 || text.size() > 50) return false;
    return std::all_of(text.begin() + 2, text.end(),
                       [](char c) { return kAddressAlphabet.find(c) != std::string_view::npos; });
}

std::optional<std::string> explorerURL(LocalWalletNetwork network, std::string_view address) {
    return "https://" + std::string(kExplorerHost) + "/address/" + percentEncodedPathSegment(normalizedAddress(address)) +
           "?chain=" + rawValue(network);
}

LocalWalletValidationError::LocalWalletValidationError(Kind kind, std::optional<LocalWalletNetwork> network,
                                                       const std::string& message)
    : std::runtime_error(message), kind_(kind), network_(network) {}

LocalWalletValidationError LocalWalletValidationError::invalidAddress(LocalWalletNetwork network) {
    return {Kind::invalidAddress, network,
            "That does not look like a Stacks " + records::text::lowercased(title(network)) +
                " public address. Check the network and paste the public address only."};
}

LocalWalletValidationError LocalWalletValidationError::missingName() {
    return {Kind::missingName, std::nullopt, "Give this wallet a short name so it is easy to recognize."};
}

std::string LocalWalletProfile::shortAddress() const {
    if (text::characterCount(address, 19) < 19) return address;
    const std::string head = text::characterPrefix(address, 9);
    // The address is ASCII once accepted; count from the end by characters all the same.
    const std::size_t count = text::characterCount(address);
    std::string tail = address;
    if (count > 7) {
        const std::string cut = text::characterPrefix(address, count - 7);
        tail = address.substr(cut.size());
    }
    return head + "\u2026" + tail;
}

Json LocalWalletProfile::toJSON() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["address"] = address;
    json["network"] = rawValue(network);
    json["createdAt"] = records::writeISO8601(createdAt);
    return json;
}

LocalWalletProfile LocalWalletProfile::fromJSON(const Json& json, std::string_view path) {
    const records::ObjectReader object(json, std::string(path));
    LocalWalletProfile profile;
    profile.id = object.string("id");
    profile.name = object.string("name");
    profile.address = object.string("address");
    const std::string raw = object.string("network");
    const auto network = networkFromRawValue(raw);
    if (!network) {
        throw records::DecodingError(records::DecodingError::Kind::dataCorrupted, object.pathTo("network"),
                                     networkDecodingFailure(object.pathTo("network"), raw));
    }
    profile.network = *network;
    profile.createdAt = records::readISO8601(object.required("createdAt"), object.pathTo("createdAt"));
    return profile;
}

std::string rawValue(LocalWalletAsset::Kind kind) { return kind == LocalWalletAsset::Kind::native ? "native" : "fungible"; }

std::string LocalWalletAsset::id() const { return assetIdentifier ? *assetIdentifier : "native:" + symbol; }

std::string LocalWalletAsset::displayAmount() const {
    if (!decimals) return grouped(amountAtomic) + " atomic";
    return formattedAtomicAmount(amountAtomic, *decimals, 6);
}

std::optional<std::string> LocalWalletAsset::normalizedAtomicAmount(std::string_view raw) {
    const std::string text = records::text::trimmed(raw);
    // ASCII digits only: other numeric characters (fractions, superscripts, other scripts'
    // digits) would come out of the digit arithmetic as nonsense amounts.
    if (text.empty() || text.size() > 100 || !std::all_of(text.begin(), text.end(), isASCIIDigit)) {
        return std::nullopt;
    }
    const auto first = text.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    return text.substr(first);
}

std::string LocalWalletAsset::grouped(std::string_view digits) {
    const std::string n = normalizedAtomicAmount(digits).value_or("0");
    std::string out;
    out.reserve(n.size() + n.size() / 3);
    const std::size_t lead = n.size() % 3 == 0 ? 3 : n.size() % 3;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (i >= lead && (i - lead) % 3 == 0) out += ',';
        out += n[i];
    }
    return out;
}

std::string LocalWalletAsset::formattedAtomicAmount(std::string_view amount, int decimals, int maximumFractionDigits) {
    std::string n = normalizedAtomicAmount(amount).value_or("0");
    if (decimals <= 0) return grouped(n);
    const auto places = static_cast<std::size_t>(decimals);
    const auto limit = static_cast<std::size_t>(std::max(maximumFractionDigits, 0));
    if (n.size() < places + 1) n.insert(0, places + 1 - n.size(), '0');
    const std::string whole = n.substr(0, n.size() - places);
    const std::string fraction = n.substr(n.size() - places);

    std::string shown = fraction.substr(0, std::min(limit, fraction.size()));
    while (!shown.empty() && shown.back() == '0') shown.pop_back();
    const bool hidden = fraction.size() > limit &&
                        fraction.find_first_not_of('0', limit) != std::string::npos;

    if (!shown.empty()) return grouped(whole) + "." + shown + (hidden ? "\u2026" : "");
    if (hidden && whole == "0") {
        return "<0." + std::string(limit >= 1 ? limit - 1 : 0, '0') + "1";
    }
    // A non-zero whole part with only hidden digits after it is marked like a cut fraction.
    if (hidden) return grouped(whole) + "\u2026";
    return grouped(whole);
}

}  // namespace velmora::wallet
