#pragma once
#include <algorithm>
#include <cstdint>

#include "vault/local_export_import.h"

namespace velmora::vault {

// The running count of what one import keeps in memory, checked as it grows so an export
// full of text is refused before it takes more than the cap.
class KeptText {
public:
    // Counted for each message, conversation or name besides its text.
    static constexpr std::uint64_t kPerRecord = 64;

    explicit KeptText(std::uint64_t cap) : cap_(cap) {}

    void add(std::uint64_t bytes) {
        kept_ += bytes;
        if (kept_ > cap_) throw LocalExportImportError(LocalExportImportError::Kind::importTooLarge);
    }
    void addRecord(std::uint64_t textBytes) { add(textBytes + kPerRecord); }
    // Kept text handed on to its final form, which counts it again.
    void release(std::uint64_t bytes) { kept_ -= std::min(bytes, kept_); }
    std::uint64_t kept() const { return kept_; }
    // What may still be kept; a single text longer than this is refused while it is read.
    std::uint64_t remaining() const { return kept_ < cap_ ? cap_ - kept_ : 0; }

private:
    std::uint64_t cap_;
    std::uint64_t kept_ = 0;
};

}  // namespace velmora::vault
