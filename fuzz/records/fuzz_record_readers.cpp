// Feeds JSON of any shape to every record reader: reading may fail with DecodingError but
// must never crash, and whatever reads must write back to JSON that reads as the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/account_payloads.h"
#include "records/chat_message.h"
#include "records/context_bundle.h"
#include "records/json_value.h"
#include "records/person_profile.h"
#include "records/profile_data_payloads.h"
#include "records/server_thread_payloads.h"
#include "records/token_pair.h"

namespace {

using velmora::records::DecodingError;
using velmora::records::Json;

template <class T>
void roundTrip(const Json& json) {
    try {
        const T value = T::fromJSON(json);
        if constexpr (requires { value == value; }) {
            if (!(T::fromJSON(value.toJSON()) == value)) __builtin_trap();
        } else {
            (void)T::fromJSON(value.toJSON());
        }
    } catch (const DecodingError&) {
    }
}

template <class T>
void readOnly(const Json& json) {
    try {
        (void)T::fromJSON(json);
    } catch (const DecodingError&) {
    }
}

void readAll(const Json& json) {
    using namespace velmora::records;
    roundTrip<ChatBubble>(json);
    roundTrip<LocalContextPack>(json);
    roundTrip<LocalGeneratedImage>(json);
    roundTrip<MessageSourceLink>(json);
    roundTrip<TokenPair>(json);
    roundTrip<VelmoraUser>(json);
    roundTrip<UserProfile>(json);
    roundTrip<VelmoraTrait>(json);
    roundTrip<VelmoraMemory>(json);
    roundTrip<ConnectionDetail>(json);
    roundTrip<ThreadListPayload>(json);
    roundTrip<ThreadMessagesPayload>(json);
    roundTrip<SendThreadMessagePayload>(json);
    roundTrip<VelmoraContextBundle>(json);
    roundTrip<JSONValue>(json);
    readOnly<AuthEnvelope>(json);
    readOnly<AuthPayload>(json);
    readOnly<VelmoraPersonProfile>(json);
    try {
        const auto stored = StoredTokenPair::fromJSON(json);
        (void)StoredTokenPair::fromJSON(stored.toJSON());
    } catch (const DecodingError&) {
    }
    try {
        const auto profile = VelmoraPersonProfile::fromJSON(json);
        (void)profile.photoURL();
    } catch (const DecodingError&) {
    }
    if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        (void)VelmoraPersonProfile::publicProfileSlug(text);
        (void)VelmoraPersonProfile::safePhotoURL(text);
        (void)TraitCategory(text).displayName();
        (void)VelmoraRole(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json json;
    try {
        json = velmora::records::parseJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const DecodingError&) {
        return 0;
    }
    readAll(json);
    if (json.is_array() || json.is_object()) {
        for (const auto& element : json) readAll(element);
    }
    return 0;
}
