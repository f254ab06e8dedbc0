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

struct EventTimes {
    Date start{};
    Date end{};
    bool allDay = false;
};

void addEvents(icalcomponent* event, const std::string& calendarName, Date windowStart, Date windowEnd,
               const std::set<std::pair<std::string, long long>>& overridden, Contents& out) {
    const icaltimetype dtstart = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(dtstart) || !icaltime_is_valid_time(dtstart)) return;
    icaltimetype dtend = icalcomponent_get_dtend(event);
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
        if (occurrenceEnd < windowStart || occurrence >= windowEnd) return;
        std::string id = uid.empty() ? relationships::newUUIDString() : uid;
        if (recurring) id += "@" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(occurrence.time_since_epoch()).count());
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
        excluded.insert(std::chrono::duration_cast<std::chrono::seconds>(toDate(icalproperty_get_exdate(p)).time_since_epoch()).count());
    const icalrecurrencetype rule = icalproperty_get_rrule(rruleProperty);
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dtstart);
    if (!iterator) {
        add(start, false);
        return;
    }
    // A hostile rule (every second since 1900) must not spin: the walk itself is bounded too.
    int produced = 0, added = 0;
    for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next) && produced < kMaxOccurrences * 50;
         next = icalrecur_iterator_next(iterator)) {
        ++produced;
        next.zone = dtstart.zone;
        const Date occurrence = toDate(next);
        if (occurrence >= windowEnd) break;
        const long long key = std::chrono::duration_cast<std::chrono::seconds>(occurrence.time_since_epoch()).count();
        if (excluded.count(key) || overridden.count({uid, key}) || occurrence + length < windowStart) continue;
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
    const std::string owned(source);
    Component root(icalparser_parse_string(owned.c_str()), &icalcomponent_free);
    if (!root) return out;
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) calendars.push_back(root.get());
    for (auto* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
        calendars.push_back(c);
    for (auto* calendar : calendars) {
        const std::string name = calendarNameOf(calendar, calendarName);
        std::set<std::pair<std::string, long long>> overridden;
        for (auto* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (auto* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
                overridden.insert({text(icalcomponent_get_uid(e)),
                                   std::chrono::duration_cast<std::chrono::seconds>(
                                       toDate(icalproperty_get_recurrenceid(rid)).time_since_epoch()).count()});
        }
        for (auto* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            addEvents(e, name, windowStart, windowEnd, overridden, out);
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
