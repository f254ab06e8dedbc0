#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/vault_date.h"

namespace velmora::vault {

// The sent messages of one conversation, kept compactly: a package can hold millions of
// one-word messages, so each is its text in one shared buffer (behind its length) and a
// 16-byte record, not a string and an optional date of its own.
class SentMessages {
public:
    // A point to take back to: a damaged file loses the messages read from it.
    struct Mark {
        std::size_t count = 0;
        std::size_t textBytes = 0;
    };

    void add(std::optional<Date> at, std::string_view text);
    Mark mark() const { return {records_.size(), texts_.size()}; }
    void dropTo(Mark mark);

    // Oldest first, undated before dated; messages of the same time keep the order they came in.
    void sortByTime();

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    std::optional<Date> at(std::size_t index) const;
    std::string_view text(std::size_t index) const;

private:
    struct Record {
        Date at;             // the epoch when undated
        std::uint64_t place;  // the text's offset in texts_, shifted left once; the low bit marks a date
    };
    std::vector<Record> records_;
    std::string texts_;
};

}  // namespace velmora::vault
