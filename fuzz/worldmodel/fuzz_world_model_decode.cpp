// Reads arbitrary bytes as a stored world model. Anything unreadable must fail with the
// decoding or owner error; whatever reads must write and read back equal.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "worldmodel/personal_world_model_store.h"
#include "worldmodel/world_model_decoding_error.h"

using namespace velmora::worldmodel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PersonalWorldModel model;
    try {
        model = PersonalWorldModelStore::decode(text, "owner");
    } catch (const WorldModelDecodingError&) {
        return 0;
    } catch (const PersonalWorldModelStoreError&) {
        return 0;
    }
    if (!(PersonalWorldModelStore::decode(PersonalWorldModelStore::encode(model), "owner") == model)) std::abort();
    return 0;
}
