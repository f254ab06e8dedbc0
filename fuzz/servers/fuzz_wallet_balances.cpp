// Any body the public chain API could answer a balance or metadata read with, decoded as the
// balance reader decodes it and assembled into the assets it shows.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "records/json_coding.h"
#include "wallet/local_wallet_balance_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::wallet;
    namespace records = velmora::records;
    records::Json json;
    try {
        json = records::parseJSON({reinterpret_cast<const char*>(data), size});
    } catch (const records::DecodingError&) {
        return 0;
    }
    try {
        const auto stx = STXResponse::fromJSON(json);
        (void)LocalWalletAsset::normalizedAtomicAmount(stx.available ? *stx.available : stx.balance.value_or(""));
    } catch (const std::exception&) {
    }
    std::optional<TokenMetadata> metadata;
    try {
        metadata = TokenMetadata::fromJSON(json);
    } catch (const std::exception&) {
    }
    try {
        const auto page = FungibleResponse::fromJSON(json);
        for (const auto& item : LocalWalletBalanceService::tokenList(page.results, std::nullopt)) {
            (void)LocalWalletBalanceService::asset(item, metadata, LocalWalletNetwork::mainnet);
            (void)LocalWalletBalanceService::asset(item, metadata, LocalWalletNetwork::testnet);
        }
    } catch (const std::exception&) {
    }
    try {
        const auto item = FungibleItem::fromJSON(json);
        (void)LocalWalletBalanceService::asset(item, metadata, LocalWalletNetwork::mainnet);
    } catch (const std::exception&) {
    }
    return 0;
}
