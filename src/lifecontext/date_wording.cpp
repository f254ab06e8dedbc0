#include "date_wording.h"

#include <chrono>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace velmora::lifecontext::wording {
namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string format(const icu::DateFormat* formatter, Date date) {
    if (!formatter) return {};
    icu::UnicodeString out;
    formatter->format(toUDate(date), out);
    return utf8(out);
}

std::unique_ptr<icu::DateFormat> skeletonFormat(const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return nullptr;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return nullptr;
    return formatter;
}

}  // namespace

double toUDate(Date date) {
    return static_cast<double>(date.time_since_epoch().count()) / 1000.0;
}

Date fromUDate(double udate) {
    return Date(std::chrono::microseconds(static_cast<std::int64_t>(udate * 1000.0)));
}

std::string abbreviatedDateTime(Date date) {
    thread_local std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    return format(formatter.get(), date);
}

std::string abbreviatedDate(Date date) {
    thread_local std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium));
    return format(formatter.get(), date);
}

std::string shortTime(Date date) {
    thread_local std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    return format(formatter.get(), date);
}

std::string weekdayName(Date date) {
    thread_local std::unique_ptr<icu::DateFormat> formatter = skeletonFormat("EEEE");
    return format(formatter.get(), date);
}

std::optional<std::string> monthDay(int month, int day) {
    thread_local std::unique_ptr<icu::DateFormat> formatter = skeletonFormat("MMMMd");
    if (!formatter) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
    if (U_FAILURE(status)) return std::nullopt;
    calendar.setLenient(false);
    calendar.clear();
    calendar.set(2000, month - 1, day, 12, 0, 0);
    const UDate when = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Worded in GMT so the day does not move with the local zone.
    std::unique_ptr<icu::DateFormat> copy(formatter->clone());
    copy->setTimeZone(*icu::TimeZone::getGMT());
    icu::UnicodeString out;
    copy->format(when, out);
    return utf8(out);
}

struct MonthWording::Formatters {
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::SimpleDateFormat> key;
    std::unique_ptr<icu::SimpleDateFormat> label;
};

MonthWording::MonthWording() : formatters_(new Formatters) {
    UErrorCode status = U_ZERO_ERROR;
    formatters_->calendar.reset(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    formatters_->key = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM"),
                                                               icu::Locale("en_US_POSIX"), status);
    formatters_->label = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("LLLL yyyy"),
                                                                 icu::Locale::getDefault(), status);
    if (formatters_->calendar) {
        formatters_->key->setCalendar(*formatters_->calendar);
        formatters_->label->setCalendar(*formatters_->calendar);
    }
}

MonthWording::~MonthWording() { delete formatters_; }

std::string MonthWording::key(Date date) const { return format(formatters_->key.get(), date); }

std::optional<Date> MonthWording::monthStart(const std::string& key) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(key);
    const UDate when = formatters_->key->parse(text, status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(when);
}

std::string MonthWording::label(Date monthStart) const { return format(formatters_->label.get(), monthStart); }

bool MonthWording::isWeekend(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    const bool weekend = formatters_->calendar && formatters_->calendar->isWeekend(toUDate(date), status);
    return U_SUCCESS(status) && weekend;
}

int MonthWording::hourOfDay(Date date) const {
    if (!formatters_->calendar) return 12;
    UErrorCode status = U_ZERO_ERROR;
    formatters_->calendar->setTime(toUDate(date), status);
    const int hour = formatters_->calendar->get(UCAL_HOUR_OF_DAY, status);
    return U_SUCCESS(status) ? hour : 12;
}

namespace {
icu::SimpleDateFormat& dayFormatter() {
    thread_local std::unique_ptr<icu::SimpleDateFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd"),
                                                            icu::Locale("en_US_POSIX"), status);
        icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), icu::Locale("en_US_POSIX"), status);
        made->setCalendar(calendar);
        made->setLenient(false);
        return made;
    }();
    return *formatter;
}
}  // namespace

std::string dayKey(Date date) { return format(&dayFormatter(), date); }

std::optional<Date> dayStart(const std::string& key) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(key);
    icu::ParsePosition position(0);
    const UDate when = dayFormatter().parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length() || U_FAILURE(status))
        return std::nullopt;
    return fromUDate(when);
}

}  // namespace velmora::lifecontext::wording
