#include "records/lists.h"

#include <memory>

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmora::records::text {

std::string listed(const std::vector<std::string>& items) {
    if (items.size() < 2) return items.empty() ? std::string() : items.front();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(icu::Locale::getEnglish(), status));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    for (const auto& item : items) parts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    if (U_SUCCESS(status)) formatter->format(parts.data(), static_cast<int32_t>(parts.size()), joined, status);
    std::string out;
    if (U_FAILURE(status)) {  // an ICU without its English data
        for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
        return out;
    }
    joined.toUTF8String(out);
    return out;
}

}  // namespace velmora::records::text
