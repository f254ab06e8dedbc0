// The bodies of the public chain API as the balance reader reads them, and the pure rules
// that turn them into wallet assets.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>

#include "records/text.h"
#include "wallet/unicode_text.h"
#include "wallet/local_wallet_balance_service.h"

namespace velmora::wallet {

namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Letters, numbers (with the marks that belong to them), "-" and "_".
bool isContractNameText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    bool first = true;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
        const auto mask = U_GET_GC_MASK(c);
        const bool ok = c == '-' || c == '_' || (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0 ||
                        (!first && (mask & U_GC_M_MASK) != 0);
        if (!ok) return false;
        first = false;
    }
    return true;
}

bool hasCharacterCountBetween(std::string_view value, std::size_t low, std::size_t high) {
    const std::size_t count = text::characterCount(value, high);
    return count >= low && count <= high;
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Parsed with its sign, so the most negative value fits.
    const std::string signedText = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::string withoutASCIICaseInsensitive(std::string text, std::string_view needle) {
    const auto lowerByte = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const bool match = i + needle.size() <= text.size() &&
                           std::equal(needle.begin(), needle.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](char a, char b) { return a == lowerByte(b); });
        if (match) {
            i += needle.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

STXResponse STXResponse::fromJSON(const Json& json) {
    const records::ObjectReader object(json, "");
    return {object.optionalString("balance"), object.optionalString("available")};
}

FungibleItem FungibleItem::fromJSON(const Json& json, std::string_view path) {
    const records::ObjectReader object(json, std::string(path));
    return {object.string("asset_identifier"), object.string("balance")};
}

FungibleResponse FungibleResponse::fromJSON(const Json& json) {
    const records::ObjectReader object(json, "");
    return {object.list("results", &FungibleItem::fromJSON)};
}

TokenMetadata TokenMetadata::fromJSON(const Json& json) {
    const records::ObjectReader object(json, "");
    TokenMetadata metadata{object.optionalString("name"), object.optionalString("symbol"), std::nullopt};
    if (const Json* decimals = object.optional("decimals")) {
        if (decimals->is_number_integer()) {
            if (decimals->is_number_unsigned()) {
                const auto value = decimals->get<std::uint64_t>();
                if (value <= static_cast<std::uint64_t>(INT64_MAX)) metadata.decimals = static_cast<std::int64_t>(value);
            } else {
                metadata.decimals = decimals->get<std::int64_t>();
            }
        } else if (decimals->is_string()) {
            metadata.decimals = decimalInteger(decimals->get_ref<const std::string&>());
        }
    }
    return metadata;
}

std::optional<std::string> LocalWalletBalanceService::tokenContract(std::string_view assetIdentifier) {
    const auto parts = split(assetIdentifier, "::");
    if (parts.size() != 2) return std::nullopt;
    const auto contract = parts[0];
    const auto tokenName = parts[1];
    if (!hasCharacterCountBetween(tokenName, 1, 128)) return std::nullopt;
    const auto pieces = split(contract, ".");
    if (pieces.size() != 2) return std::nullopt;
    const auto principal = pieces[0];
    const auto contractName = pieces[1];
    if (!accepts(LocalWalletNetwork::mainnet, principal) && !accepts(LocalWalletNetwork::testnet, principal)) {
        return std::nullopt;
    }
    if (!hasCharacterCountBetween(contractName, 1, 128)) return std::nullopt;
    if (!isContractNameText(contractName) || !isContractNameText(tokenName)) return std::nullopt;
    return std::string(contract);
}

std::string LocalWalletBalanceService::cleanLabel(const std::optional<std::string>& text, const std::string& fallback,
                                                  std::size_t limit) {
    const std::string_view source = text ? std::string_view(*text) : std::string_view();
    std::string kept;
    records::text::forEachCodePoint(source, [&](records::text::CodePoint c, std::size_t begin, std::size_t end) {
        if (c < 0) return;  // not UTF-8: dropped like a control character
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return;
        kept.append(source.substr(begin, end - begin));
    });
    const std::string trimmed = records::text::trimmed(kept);
    if (trimmed.empty()) return fallback;
    return text::characterPrefix(trimmed, limit);
}

std::string LocalWalletBalanceService::fallbackSymbol(std::string_view assetIdentifier) {
    const auto parts = split(assetIdentifier, "::");
    // "-token" is ASCII, so its removal ignores ASCII letter case only.
    const std::string name = withoutASCIICaseInsensitive(std::string(parts.back()), "-token");
    return cleanLabel(records::text::uppercased(name), "TOKEN", 12);
}

LocalWalletAsset LocalWalletBalanceService::nativeAsset(std::string amountAtomic) {
    return {LocalWalletAsset::Kind::native, "Stacks", "STX", std::move(amountAtomic), 6, std::nullopt, true};
}

LocalWalletAsset LocalWalletBalanceService::asset(const FungibleItem& item, const std::optional<TokenMetadata>& metadata,
                                                  LocalWalletNetwork network) {
    const auto amount = LocalWalletAsset::normalizedAtomicAmount(item.balance);
    if (!amount) throw LocalWalletBalanceError::unreadableBalance();
    if (!tokenContract(item.assetIdentifier)) throw LocalWalletBalanceError::unreadableBalance();
    if (network == LocalWalletNetwork::mainnet && item.assetIdentifier == bitcoinPepeAssetIdentifier) {
        return {LocalWalletAsset::Kind::fungible, "Bitcoin Pepe", "PEPE", *amount, 3, item.assetIdentifier, true};
    }
    std::optional<int> decimals;
    if (metadata && metadata->decimals && *metadata->decimals >= 0 && *metadata->decimals <= 18) {
        decimals = static_cast<int>(*metadata->decimals);
    }
    const std::string symbol =
        cleanLabel(metadata ? metadata->symbol : std::nullopt, fallbackSymbol(item.assetIdentifier), 12);
    const std::string name = cleanLabel(metadata ? metadata->name : std::nullopt, symbol, 48);
    return {LocalWalletAsset::Kind::fungible, name, symbol, *amount, decimals, item.assetIdentifier,
            metadata.has_value()};
}

std::vector<FungibleItem> LocalWalletBalanceService::tokenList(std::vector<FungibleItem> holdings,
                                                               const std::optional<FungibleItem>& bitcoinPepe) {
    if (holdings.size() > kHoldingsPageLimit) holdings.resize(kHoldingsPageLimit);
    if (bitcoinPepe && LocalWalletAsset::normalizedAtomicAmount(bitcoinPepe->balance) != "0") {
        const bool listed = std::any_of(holdings.begin(), holdings.end(), [](const FungibleItem& item) {
            return item.assetIdentifier == bitcoinPepeAssetIdentifier;
        });
        if (!listed) holdings.push_back(*bitcoinPepe);
    }
    return holdings;
}

}  // namespace velmora::wallet
