#include "wallet/unicode_text.h"

#include "records/text.h"

namespace velmora::wallet::text {

std::size_t characterCount(std::string_view text, std::size_t limit) {
    return records::text::characterCount(text, limit);
}

std::string characterPrefix(std::string_view text, std::size_t count) {
    return records::text::characterPrefix(text, count);
}

}  // namespace velmora::wallet::text
