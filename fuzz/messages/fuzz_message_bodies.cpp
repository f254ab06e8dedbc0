// Message bodies come from another application's database: both archive decoders must
// end without a crash, a hang or an unbounded allocation on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "messages/attributed_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> blob(data, size);
    (void)velmora::messages::attributedBodyText(blob);
    (void)velmora::messages::keyedArchiveText(blob);
    (void)velmora::messages::typedStreamText(blob);
    return 0;
}
