#include "app/display_text.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QLocale>
#include <chrono>
#include <cmath>

#include "records/number_text.h"

namespace velmora::app {

QString fileSizeText(std::uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    std::string text;
    if (value < 1e6) text = records::text::fixed(std::round(value / 1e3), 0) + " KB";
    else if (value < 1e9) text = records::text::fixed(value / 1e6, 1) + " MB";
    else text = records::text::fixed(value / 1e9, 2) + " GB";
    return QString::fromStdString(text);
}

QString relativeDateText(records::Date when, records::Date now) {
    using namespace std::chrono;
    const double seconds = duration_cast<duration<double>>(when - now).count();
    const double magnitude = std::abs(seconds);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {{60, UDAT_REL_UNIT_SECOND},     {3600, UDAT_REL_UNIT_MINUTE},
                                     {86400, UDAT_REL_UNIT_HOUR},    {7 * 86400, UDAT_REL_UNIT_DAY},
                                     {30 * 86400, UDAT_REL_UNIT_WEEK}, {365 * 86400, UDAT_REL_UNIT_MONTH}};
    double amount = seconds / (365.0 * 86400);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_YEAR;
    double divisor = 1;
    for (const auto& step : steps) {
        if (magnitude < step.seconds) {
            unit = step.unit;
            break;
        }
        divisor = step.seconds;
    }
    if (unit != UDAT_REL_UNIT_YEAR) amount = seconds / divisor;

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(QLocale().name().toStdString().c_str());
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    formatter.format(std::trunc(amount), unit, text, status);
    if (U_FAILURE(status)) return {};
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

}  // namespace velmora::app
