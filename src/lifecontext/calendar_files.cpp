#include "lifecontext/calendar_files.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <set>

#include "records/text.h"
#include "relationships/relationship_text.h"

namespace velmora::lifecontext::calendar_files {
namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

Date fromTimeT(time_t t) { return Date(std::chrono::seconds(t)); }

// Floating times and dates are the user's local wall-clock times.
Date toDate(icaltimetype t) {
    if (icaltime_is_utc(t)) return fromTimeT(icaltime_as_timet(t));
    if (t.zone && !icaltime_is_date(t)) return fromTimeT(icaltime_as_timet_with_zone(t, t.zone));
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    if (!icaltime_is_date(t)) {
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
    }
    tm.tm_isdst = -1;
    return fromTimeT(std::mktime(&tm));
}

struct WalkBudget {
    int steps = kMaxWalkStepsPerFile;
    int occurrences = kMaxOccurrencesPerFile;
};

// The text with its folded lines joined, in one pass: libical's own unfolding and line reading
// grow with the square of a line's length. Lines longer than kMaxLineBytes (attachments,
// hostile padding) are left out; nothing this reader keeps is that long.
std::string unfolded(std::string_view source) {
    std::string out;
    out.reserve(std::min(source.size(), std::size_t{1} << 26));
    std::size_t lineStart = 0;  // in out
    bool dropping = false;
    for (std::size_t pos = 0; pos < source.size();) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool continuation = !out.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (continuation) {
            if (dropping) continue;
            line.remove_prefix(1);
            out.pop_back();  // the newline of the line it continues
        } else {
            dropping = false;
            lineStart = out.size();
        }
        if (out.size() - lineStart + line.size() > kMaxLineBytes) {
            out.resize(lineStart);
            dropping = true;
            continue;
        }
        out.append(line);
        out.push_back('\n');
    }
    return out;
}

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

std::string calendarNameOf(icalcomponent* calendar, const std::string& fallback) {
    for (auto* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        if (text(icalproperty_get_x_name(p)) == "X-WR-CALNAME") {
            const std::string name = records::text::trimmed(text(icalproperty_get_x(p)));
            if (!name.empty()) return name;
        }
    }
    return fallback;
}

long long secondsOf(Date date) { return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count(); }

// A RECURRENCE-ID names an occurrence in the event's own zone: its TZID, else (when it is
// floating) the zone of the override's start.
long long recurrenceKey(icalproperty* rid, icalcomponent* event) {
    icaltimetype t = icalproperty_get_datetime_with_component(rid, event);
    if (!t.zone && !icaltime_is_utc(t) && !icaltime_is_date(t)) t.zone = icalcomponent_get_dtstart(event).zone;
    return secondsOf(toDate(t));
}

// A [start, end) that overlaps the half-open window; an instant counts at the window's start.
bool overlaps(Date start, Date end, Date windowStart, Date windowEnd) {
    if (start >= windowEnd) return false;
    return end > windowStart || (end == start && start == windowStart);
}

// The end of an event: DTEND when it has one, even beside a DURATION (invalid, but written by
// a common desktop calendar, often as DURATION:PT0S), else its DURATION.
icaltimetype endOf(icalcomponent* event) {
    if (auto* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))
        return icalproperty_get_datetime_with_component(dtend, event);
    return icalcomponent_get_dtend(event);
}

// Where a rule's walk may begin: an occurrence that starts before windowStart - length cannot
// overlap the window, so a rule from long ago is not walked through its past. The walk starts a
// day earlier at the start's own time of day: libical's iterator finds its first occurrence slowly
// (a whole day of seconds) from a time of day that differs from the start's.
icaltimetype walkStart(Date windowStart, std::chrono::seconds length, const icaltimetype& dtstart) {
    const time_t at = static_cast<time_t>(secondsOf(windowStart) - length.count()) - 24 * 60 * 60;
    icaltimetype t = icaltime_null_time();
    if (icaltime_is_utc(dtstart) || dtstart.zone) {
        auto* zone = icaltime_is_utc(dtstart) ? icaltimezone_get_utc_timezone() : const_cast<icaltimezone*>(dtstart.zone);
        t = icaltime_from_timet_with_zone(at, 0, zone);
    } else {
        std::tm local{};
        localtime_r(&at, &local);
        t.year = local.tm_year + 1900;
        t.month = local.tm_mon + 1;
        t.day = local.tm_mday;
    }
    t.hour = dtstart.hour;
    t.minute = dtstart.minute;
    t.second = dtstart.second;
    t.is_date = dtstart.is_date;
    return t;
}

void addEvents(icalcomponent* event, const std::string& calendarName, Date windowStart, Date windowEnd,
               const std::set<std::pair<std::string, long long>>& overridden, WalkBudget& budget, Contents& out) {
    const icaltimetype dtstart = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(dtstart) || !icaltime_is_valid_time(dtstart)) return;
    icaltimetype dtend = endOf(event);
    const bool allDay = icaltime_is_date(dtstart);
    const Date start = toDate(dtstart);
    Date end = start;
    if (!icaltime_is_null_time(dtend) && icaltime_is_valid_time(dtend)) end = toDate(dtend);
    else if (allDay) end = start + std::chrono::hours(24);
    const auto length = end - start;
    const std::string uid = text(icalcomponent_get_uid(event));
    const char* summary = icalcomponent_get_summary(event);
    const std::string title = summary ? std::string(summary) : "Untitled event";

    const auto add = [&](Date occurrence, bool recurring) {
        const Date occurrenceEnd = occurrence + length;
        if (!overlaps(occurrence, occurrenceEnd, windowStart, windowEnd)) return;
        std::string id = uid.empty() ? relationships::newUUIDString() : uid;
        if (recurring) id += "@" + std::to_string(secondsOf(occurrence));
        out.events.push_back({std::move(id), title, calendarName, occurrence, occurrenceEnd, allDay});
    };

    icalproperty* rruleProperty = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    if (!rruleProperty || isOverride) {
        add(start, isOverride);
        return;
    }
    std::set<long long> excluded;
    for (auto* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        excluded.insert(secondsOf(toDate(icalproperty_get_datetime_with_component(p, event))));
    // A file whose budget is spent expands no further rule.
    if (budget.steps <= 0 || budget.occurrences == 0) return;
    const icalrecurrencetype rule = icalproperty_get_rrule(rruleProperty);
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dtstart);
    if (!iterator) {
        add(start, false);
        return;
    }
    // A rule without COUNT starts its walk at the window; one with COUNT must count from its
    // start. Either way the walk is bounded per event and per file, so a hostile rule (every
    // second since 1900) cannot spin.
    if (rule.count == 0 && start < windowStart)
        icalrecur_iterator_set_start(iterator, walkStart(windowStart, std::chrono::duration_cast<std::chrono::seconds>(length), dtstart));
    int steps = 0, added = 0;
    for (icaltimetype next = icalrecur_iterator_next(iterator);
         !icaltime_is_null_time(next) && steps < kMaxWalkStepsPerEvent && budget.steps > 0;
         next = icalrecur_iterator_next(iterator)) {
        ++steps;
        --budget.steps;
        next.zone = dtstart.zone;
        const Date occurrence = toDate(next);
        if (occurrence >= windowEnd) break;
        const long long key = secondsOf(occurrence);
        if (excluded.count(key) || overridden.count({uid, key}) || !overlaps(occurrence, occurrence + length, windowStart, windowEnd))
            continue;
        if (budget.occurrences == 0) break;
        --budget.occurrences;
        add(occurrence, true);
        if (++added == kMaxOccurrences) break;
    }
    icalrecur_iterator_free(iterator);
}

void addReminder(icalcomponent* todo, const std::string& listName, Date completedCutoff, Contents& out) {
    const char* summary = icalcomponent_get_summary(todo);
    if (!summary) return;
    LocalReminderContextItem item;
    item.id = text(icalcomponent_get_uid(todo));
    item.title = summary;
    item.listName = listName;
    if (auto* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_due(due);
        if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t)) item.dueDate = toDate(t);
    }
    if (auto* completed = icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY)) {
        const icaltimetype t = icalproperty_get_completed(completed);
        if (!icaltime_is_null_time(t) && icaltime_is_valid_time(t)) item.completionDate = toDate(t);
    }
    item.isCompleted = item.completionDate.has_value() || icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED;
    if (item.isCompleted) {
        const Date reference = item.completionDate ? *item.completionDate : item.dueDate ? *item.dueDate : completedCutoff;
        if (reference < completedCutoff) return;
    }
    out.reminders.push_back(std::move(item));
}

}  // namespace

Contents parse(std::string_view source, const std::string& calendarName, Date windowStart, Date windowEnd,
               Date completedCutoff) {
    Contents out;
    if (source.find("BEGIN:VCALENDAR") == std::string_view::npos) return out;
    const std::string owned = unfolded(source);
    Component root(icalparser_parse_string(owned.c_str()), &icalcomponent_free);
    if (!root) return out;
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) calendars.push_back(root.get());
    for (auto* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
        calendars.push_back(c);
    WalkBudget budget;
    for (auto* calendar : calendars) {
        const std::string name = calendarNameOf(calendar, calendarName);
        std::set<std::pair<std::string, long long>> overridden;
        for (auto* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (auto* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
                overridden.insert({text(icalcomponent_get_uid(e)), recurrenceKey(rid, e)});
        }
        for (auto* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            addEvents(e, name, windowStart, windowEnd, overridden, budget, out);
        for (auto* t = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); t;
             t = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT))
            addReminder(t, name, completedCutoff, out);
    }
    return out;
}

std::string defaultCalendarName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name == "calendar.ics" || name == "tasks.ics") {
        const std::string folder = file.parent_path().filename().string();
        return folder == "system" ? "Personal" : folder;
    }
    return file.stem().string();
}

std::vector<std::filesystem::path> evolutionCalendarFiles(const std::filesystem::path& dataHome) {
    std::vector<std::filesystem::path> files;
    for (const auto& [folder, file] : {std::pair{"calendar", "calendar.ics"}, std::pair{"tasks", "tasks.ics"}}) {
        std::error_code error;
        std::vector<std::filesystem::path> found;
        for (std::filesystem::directory_iterator it(dataHome / "evolution" / folder, error), end; !error && it != end;
             it.increment(error)) {
            const auto candidate = it->path() / file;
            if (std::filesystem::exists(candidate, error)) found.push_back(candidate);
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

}  // namespace velmora::lifecontext::calendar_files
