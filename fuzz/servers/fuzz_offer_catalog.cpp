// Any body the offer catalog host could send, read as the catalog service reads it, with each
// offer put through the safety rule that decides whether it is shown.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/json_coding.h"
#include "wallet/local_private_offer_catalog.h"
#include "wallet/local_private_offer_catalog_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::wallet;
    namespace records = velmora::records;
    try {
        const auto catalog =
            LocalPrivateOfferCatalog::fromJSON(records::parseJSON({reinterpret_cast<const char*>(data), size}));
        for (const auto& offer : catalog.offers) (void)LocalPrivateOfferCatalogService::isSafeOffer(offer);
    } catch (const records::DecodingError&) {
    }
    return 0;
}
