#pragma once
#include <optional>
#include <string>
#include <string_view>

// Numbers as the program writes and reads them: a point before the decimals and no grouping,
// whatever the desktop's language. The C library's printf and strtod follow the locale the
// desktop sets ("1,5" on a German desktop), so nothing of the program's own goes through them.
namespace velmora::records::text {

// The value with exactly `decimals` digits after the point, rounded as printf's "%.Nf" rounds.
std::string fixed(double value, int decimals);

// The whole text as a decimal number: an optional minus, digits with an optional point and
// fraction, an optional exponent. None for anything else (spaces, a comma, a plus sign, "inf").
std::optional<double> parsedNumber(std::string_view text);

}  // namespace velmora::records::text
