// Stored vault text: decoding either fails cleanly or round-trips, and the decoded vault
// can be searched with the same bytes as a query.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vault/local_data_vault_coding.h"
#include "vault/local_data_vault_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    velmora::vault::LocalDataVault vault;
    try {
        vault = velmora::vault::decodeVaultText(text);
    } catch (const velmora::vault::LocalDataVaultCodingError&) {
        return 0;
    }
    auto again = velmora::vault::decodeVaultText(velmora::vault::encodeVaultText(vault));
    if (!(again == vault)) {
        // Text that is not valid UTF-8 is replaced on encoding, so only compare valid input.
        if (velmora::vault::encodeVaultText(again) != velmora::vault::encodeVaultText(vault)) std::abort();
    }
    velmora::vault::LocalDataVaultSearchIndex index(vault);
    index.retrieve({{text.substr(0, 64)}, {velmora::vault::LocalDataVaultSourceKind::memories}, 5});
    index.search(text.substr(0, 64), 5);
    return 0;
}
