#include "messages/attributed_body.h"

#include <algorithm>
#include <string_view>

namespace velmora::messages {

std::optional<std::string> attributedBodyText(std::span<const std::uint8_t> blob) {
    if (blob.empty() || blob.size() > kMaximumBodyBytes) return std::nullopt;
    static constexpr std::string_view kKeyed{"bplist00"};
    static constexpr std::string_view kTyped{"\x04\x0bstreamtyped", 13};
    const std::string_view head(reinterpret_cast<const char*>(blob.data()), std::min<std::size_t>(blob.size(), 13));
    if (head.starts_with(kKeyed)) return keyedArchiveText(blob);
    if (head.starts_with(kTyped)) return typedStreamText(blob);
    return std::nullopt;
}

}  // namespace velmora::messages
