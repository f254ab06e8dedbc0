// Feeds arbitrary model answers to the proposal decoder: it must refuse or decode, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "worldmodel/proposal_decoder.h"
#include "worldmodel/world_model_decoding_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        velmora::worldmodel::WorldModelProposalDecoder::decode(text);
    } catch (const velmora::worldmodel::WorldModelProposalDecodingError&) {
    } catch (const velmora::worldmodel::WorldModelDecodingError&) {
    }
    return 0;
}
