#include "worldmodel/internet_date.h"

#include <cstdio>

namespace velmora::worldmodel {
namespace {

using namespace std::chrono;

bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::optional<Date> parseInternetDate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS then Z or +HH:MM / -HH:MM
    if (text.size() != 20 && text.size() != 25) return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
        !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) || text[13] != ':' ||
        !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return std::nullopt;

    int offsetMinutes = 0;
    if (text.size() == 20) {
        if (text[19] != 'Z') return std::nullopt;
    } else {
        const char sign = text[19];
        int oh = 0, om = 0;
        if ((sign != '+' && sign != '-') || !digits(text, 20, 2, oh) || text[22] != ':' || !digits(text, 23, 2, om) ||
            oh > 23 || om > 59) {
            return std::nullopt;
        }
        offsetMinutes = (oh * 60 + om) * (sign == '-' ? -1 : 1);
    }
    const sys_seconds local = sys_days{day} + hours{h} + minutes{mi} + seconds{s};
    return Date{local - minutes{offsetMinutes}};
}

std::string formatInternetDate(Date date) {
    const auto secs = floor<seconds>(date);
    const auto dayPoint = floor<days>(secs);
    const year_month_day day{dayPoint};
    const hh_mm_ss<seconds> time{secs - dayPoint};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

Date wholeSeconds(Date date) { return floor<seconds>(date); }

}  // namespace velmora::worldmodel
