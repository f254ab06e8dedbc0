#include "vault/vault_date.h"

#include <cstdio>
#include <cctype>

namespace velmora::vault {
namespace {

using namespace std::chrono;

bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

std::string formatVaultDate(Date date) {
    auto dayPoint = floor<days>(date);
    year_month_day ymd{dayPoint};
    hh_mm_ss<nanoseconds> time{duration_cast<nanoseconds>(date - dayPoint)};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    std::string text = buffer;
    long long fraction = time.subseconds().count();
    if (fraction != 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%09lld", fraction);
        std::string part = digits;
        while (!part.empty() && part.back() == '0') part.pop_back();
        text += "." + part;
    }
    text += "Z";
    return text;
}

std::optional<Date> parseVaultDate(std::string_view text) {
    std::size_t at = 0;
    int y, mo, d, h, mi, s;
    if (!readDigits(text, at, 4, y) || !expect(text, at, '-') || !readDigits(text, at, 2, mo) ||
        !expect(text, at, '-') || !readDigits(text, at, 2, d) || !expect(text, at, 'T') ||
        !readDigits(text, at, 2, h) || !expect(text, at, ':') || !readDigits(text, at, 2, mi) ||
        !expect(text, at, ':') || !readDigits(text, at, 2, s)) {
        return std::nullopt;
    }
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        long long value = 0;
        int count = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            if (count < 9) {
                value = value * 10 + (text[at] - '0');
                ++count;
            }
            ++at;
        }
        if (count == 0) return std::nullopt;
        for (int i = count; i < 9; ++i) value *= 10;
        fraction = nanoseconds{value};
    }
    minutes offset{0};
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int oh, om;
        if (!readDigits(text, at, 2, oh)) return std::nullopt;
        if (at < text.size() && text[at] == ':') ++at;
        if (!readDigits(text, at, 2, om)) return std::nullopt;
        offset = minutes{sign * (oh * 60 + om)};
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    auto point = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + fraction - offset;
    return time_point_cast<Date::duration>(point);
}

}  // namespace velmora::vault
