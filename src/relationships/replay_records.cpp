#include "relationships/replay_records.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtitvfmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

namespace velmora::relationships {

using records::ObjectReader;

std::string displayLabel(RelationshipReplayWindow window) {
    switch (window) {
        case RelationshipReplayWindow::ninetyDays: return "90 days";
        case RelationshipReplayWindow::oneYear: return "1 year";
        case RelationshipReplayWindow::allTime: return "All time";
    }
    return {};
}

namespace {
UDate toUDate(Date date) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}
Date fromUDate(UDate date) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::milliseconds(static_cast<long long>(date))));
}
}  // namespace

std::optional<Date> cutoffDate(RelationshipReplayWindow window, Date now) {
    if (window == RelationshipReplayWindow::allTime) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // Whole milliseconds go through the calendar; the rest is put back afterwards.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(now);
    calendar.setTime(toUDate(millis), status);
    if (window == RelationshipReplayWindow::ninetyDays) {
        calendar.add(UCAL_DATE, -90, status);
    } else {
        calendar.add(UCAL_YEAR, -1, status);
    }
    const UDate result = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(result) + (now - millis);
}

RelationshipReplayInsight RelationshipReplayInsight::fromJSON(const Json& json, std::string_view path) {
    const ObjectReader r(json, std::string(path));
    RelationshipReplayInsight i;
    i.id = r.string("id");
    i.kind = records::readStrictEnum<RelationshipReplayInsightKind>(r.required("kind"), r.pathTo("kind"));
    i.title = r.string("title");
    i.summary = r.string("summary");
    i.confidence = r.number("confidence");
    i.evidenceCount = static_cast<int>(r.int64("evidenceCount"));
    return i;
}

Json RelationshipReplayInsight::toJSON() const {
    Json json = Json::object();
    json["id"] = id;
    json["kind"] = records::writeEnum(kind);
    json["title"] = title;
    json["summary"] = summary;
    json["confidence"] = confidence;
    json["evidenceCount"] = evidenceCount;
    return json;
}

std::string RelationshipReplayDraft::dateRangeLabel() const {
    if (!firstMessageAt || !lastMessageAt) return displayLabel(window);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(UDAT_YEAR_ABBR_MONTH_DAY, icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) return displayLabel(window);
    icu::DateInterval interval(toUDate(*firstMessageAt), toUDate(*lastMessageAt));
    icu::UnicodeString out;
    icu::FieldPosition position;
    format->format(&interval, out, position, status);
    if (U_FAILURE(status)) return displayLabel(window);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace velmora::relationships
