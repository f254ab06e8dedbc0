#include "records/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velmora::records::text {

std::string fixed(double value, int decimals) {
    // Room for the largest double in fixed form (309 digits) and its decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return {};
    return std::string(buffer, result.ptr);
}

std::optional<double> parsedNumber(std::string_view text) {
    double value = 0;
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(text.data(), last, value, std::chars_format::general);
    if (result.ec != std::errc{} || result.ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace velmora::records::text
