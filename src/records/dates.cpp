#include "records/dates.h"
#include "records/relative_date.h"

#include <cmath>
#include <cstdio>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace velmora::records {

namespace {

using namespace std::chrono;

bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

Date currentDate() { return time_point_cast<Date::duration>(system_clock::now()); }

std::string iso8601Text(Date date, SecondFraction fraction) {
    const auto secondsPoint = floor<seconds>(date);
    const auto dayPoint = floor<days>(secondsPoint);
    const year_month_day ymd{dayPoint};
    const hh_mm_ss time{secondsPoint - dayPoint};
    char buffer[48];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                               static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                               static_cast<int>(time.seconds().count()));
    std::string text(buffer, static_cast<std::size_t>(length));
    const auto micros = (date - secondsPoint).count();
    if (fraction == SecondFraction::kept && micros != 0) {
        std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(micros));
        std::string digits = buffer;
        while (digits.back() == '0') digits.pop_back();
        text += digits;
    }
    return text + "Z";
}

std::optional<Date> parseISO8601(std::string_view text, SecondFraction fraction) {
    int y, mo, d, h, mi, s;
    if (text.size() < 20 || !digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
        !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) || text[13] != ':' ||
        !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    std::size_t at = 19;
    microseconds part{0};
    if (fraction == SecondFraction::kept && text[at] == '.') {
        std::size_t count = 0;
        long long micros = 0;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++count) {
            if (count < 6) micros = micros * 10 + (text[at] - '0');
        }
        if (count == 0) return std::nullopt;
        for (std::size_t i = count; i < 6; ++i) micros *= 10;
        part = microseconds{micros};
    }
    seconds offset{0};
    const std::string_view zone = text.substr(at);
    if (zone != "Z") {
        int oh, om;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digits(zone, 1, 2, oh) || zone[3] != ':' ||
            !digits(zone, 4, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = hours{oh} + minutes{om};
        if (zone[0] == '-') offset = -offset;
    }
    const auto local = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
    return Date{local - offset + part};
}

std::string relativeDateText(Date date, Date now) {
    const double seconds = std::chrono::duration<double>(date - now).count();
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    constexpr Step kSteps[] = {{86400.0 * 365, UDAT_REL_UNIT_YEAR}, {86400.0 * 30, UDAT_REL_UNIT_MONTH},
                               {86400.0 * 7, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
                               {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
    double value = seconds;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : kSteps) {
        if (std::fabs(seconds) >= step.seconds) {
            value = seconds / step.seconds;
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) formatter.formatNumeric(std::trunc(value), unit, text, status);
    std::string out;
    if (U_SUCCESS(status)) text.toUTF8String(out);
    return out;
}

double secondsSinceReferenceDate(Date date) {
    return duration<double>(date.time_since_epoch()).count() - static_cast<double>(kReferenceDateSinceUnixEpoch.count());
}

Date dateFromReferenceSeconds(double secondsSinceReference) {
    const double unixSeconds = secondsSinceReference + static_cast<double>(kReferenceDateSinceUnixEpoch.count());
    // Far-off instants are held at the edge of what the clock can count.
    const double limit = static_cast<double>(duration_cast<seconds>(Date::duration::max()).count()) / 2;
    const double bounded = std::isnan(unixSeconds) ? 0.0 : std::fmax(-limit, std::fmin(limit, unixSeconds));
    return Date{duration_cast<Date::duration>(duration<double>(bounded))};
}

Json writeISO8601(Date date) { return iso8601Text(date); }

Date readISO8601(const Json& value, std::string_view path) {
    const std::string text = readString(value, path);
    const auto date = parseISO8601(text);
    if (!date) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(path),
                            "Expected date string to be ISO8601-formatted.");
    }
    return *date;
}

}  // namespace velmora::records
