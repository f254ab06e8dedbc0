#include "sent_messages.h"

#include <algorithm>

namespace velmora::vault {

// Texts are stored behind their length, seven bits a byte (the high bit says more follow),
// so a short message costs one byte besides its text.
void SentMessages::add(std::optional<Date> at, std::string_view text) {
    records_.push_back({at.value_or(Date{}), (std::uint64_t{texts_.size()} << 1) | (at ? 1u : 0u)});
    for (std::uint64_t length = text.size();; length >>= 7) {
        const auto low = static_cast<char>(length & 0x7f);
        if (length < 0x80) {
            texts_ += low;
            break;
        }
        texts_ += static_cast<char>(low | 0x80);
    }
    texts_.append(text);
}

void SentMessages::dropTo(Mark mark) {
    records_.resize(std::min(mark.count, records_.size()));
    texts_.resize(std::min(mark.textBytes, texts_.size()));
}

void SentMessages::sortByTime() {
    const auto earlier = [](const Record& a, const Record& b) {
        const bool aDated = a.place & 1, bDated = b.place & 1;
        return aDated != bDated ? bDated : a.at < b.at;
    };
    // Packages list a channel oldest or newest first: a list already in order stays, one
    // strictly newest first is turned round in place, only a mixed one is sorted.
    if (std::is_sorted(records_.begin(), records_.end(), earlier)) return;
    const auto notLater = [&earlier](const Record& a, const Record& b) { return !earlier(b, a); };
    if (std::adjacent_find(records_.begin(), records_.end(), notLater) == records_.end()) {
        std::reverse(records_.begin(), records_.end());
    } else {
        std::stable_sort(records_.begin(), records_.end(), earlier);
    }
}

std::optional<Date> SentMessages::at(std::size_t index) const {
    const Record& record = records_[index];
    return record.place & 1 ? std::optional<Date>(record.at) : std::nullopt;
}

std::string_view SentMessages::text(std::size_t index) const {
    std::size_t offset = records_[index].place >> 1;
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(texts_[offset++]);
        length |= std::uint64_t{byte & 0x7fu} << shift;
        if (byte < 0x80) break;
    }
    return std::string_view(texts_).substr(offset, length);
}

}  // namespace velmora::vault
