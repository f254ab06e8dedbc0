// Everything the service and the application read from the other end of the channel.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inference/channel/channel_messages.h"
#include "inference/channel/private_inference_ipc_records.h"
#include "inference/channel/text_trimming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::inference;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto request = decodeRequest(text);
        if (decodeRequest(encodeRequest(request)) != request && request.topP == request.topP && request.temperature == request.temperature) {
            __builtin_trap();   // a decoded request must survive its own encoding
        }
    } catch (const PrivateInferenceDecodingError&) {
    }
    try {
        decodeReply(text);
    } catch (const PrivateInferenceDecodingError&) {
    }
    try {
        decodeServiceCall(text);
    } catch (const ChannelFrameError&) {
    }
    try {
        decodeServiceFrame(text);
    } catch (const ChannelFrameError&) {
    }
    recoverServiceCallHeader(text);
    trimmedWhitespaceAndNewlines(text);
    isUUIDText(text);
    return 0;
}
