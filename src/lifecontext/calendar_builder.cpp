#include <algorithm>
#include <set>

#include "builder_rules.h"
#include "date_wording.h"
#include "records/text.h"

namespace velmora::lifecontext::builder {

using namespace detail;
using records::text::trimmed;

namespace {

vault::LocalDataVaultDocument eventDocument(const LocalCalendarContextEvent& event) {
    const std::string t = trimmed(event.title);
    const double length = std::max(0.0, std::chrono::duration<double>(event.endDate - event.startDate).count());
    const std::string weekday = wording::weekdayName(event.startDate);
    const std::string timing =
        event.isAllDay ? "All day on " + wording::abbreviatedDate(event.startDate) + "."
                       : wording::abbreviatedDateTime(event.startDate) + "\u2013" + wording::shortTime(event.endDate) +
                             " (" + formatDuration(length) + ").";
    return document(LocalLifeContextSource::calendar, "local-life-calendar-" + safeIdentifier(event.id), t,
                    event.calendarName, timing + " " + event.calendarName + ".",
                    {"Event: " + t, "Calendar: " + event.calendarName, "Timing: " + timing, "Day: " + weekday},
                    {"local", "calendar", "schedule", event.calendarName, weekday}, event.startDate);
}

vault::LocalDataVaultDocument reminderDocument(const LocalReminderContextItem& item, Date syncedAt) {
    const std::string t = trimmed(item.title);
    const std::string timing = item.dueDate ? "Due " + wording::abbreviatedDateTime(*item.dueDate) : "No due date";
    std::string status = "Open";
    if (item.isCompleted)
        status = item.completionDate ? "Completed " + wording::abbreviatedDate(*item.completionDate) : "Completed";
    const Date updated = item.completionDate ? *item.completionDate : item.dueDate ? *item.dueDate : syncedAt;
    return document(LocalLifeContextSource::reminders, "local-life-reminders-" + safeIdentifier(item.id), t,
                    item.listName, status + " \u2022 " + timing,
                    {"Reminder: " + t, "List: " + item.listName, "Status: " + status, "Timing: " + timing},
                    {"local", "reminder", "plan", item.listName, status}, updated);
}

}  // namespace

vault::LocalDataVaultSourceBackup calendarSource(const std::vector<LocalCalendarContextEvent>& events, Date syncedAt) {
    std::vector<const LocalCalendarContextEvent*> kept;
    for (const auto& event : events)
        if (!trimmed(event.title).empty()) kept.push_back(&event);
    std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->startDate < b->startDate; });
    std::set<std::string> calendars;
    long long upcoming = 0;
    for (const auto* event : kept) {
        if (!event->calendarName.empty()) calendars.insert(event->calendarName);
        if (event->startDate >= syncedAt) ++upcoming;
    }
    const long long n = static_cast<long long>(kept.size());
    std::vector<vault::LocalDataVaultDocument> documents;
    for (std::size_t i = 0; i < kept.size() && i < 600; ++i) documents.push_back(eventDocument(*kept[i]));
    const long long c = static_cast<long long>(calendars.size());
    const std::string summary =
        n > 0 ? count(n) + " event" + plural(n) + " across " + count(c) + " calendar" + plural(c) + ", including " +
                    count(upcoming) + " upcoming. Only titles and times are retained locally."
              : "Calendar is connected locally; there are no events in the current 90-day-past and 30-day-ahead window.";
    return source(LocalLifeContextSource::calendar,
                  "Event titles and times\u2014never attendees, notes, locations, or meeting links.", n, summary,
                  std::move(documents), syncedAt);
}

vault::LocalDataVaultSourceBackup remindersSource(const std::vector<LocalReminderContextItem>& reminders,
                                                  Date syncedAt) {
    std::vector<const LocalReminderContextItem*> kept;
    for (const auto& item : reminders)
        if (!trimmed(item.title).empty()) kept.push_back(&item);
    const auto key = [](const LocalReminderContextItem* item) {
        return item->dueDate ? *item->dueDate : item->completionDate ? *item->completionDate : Date::max();
    };
    std::stable_sort(kept.begin(), kept.end(), [&](auto* a, auto* b) { return key(a) < key(b); });
    const long long n = static_cast<long long>(kept.size());
    const long long completed = std::count_if(kept.begin(), kept.end(), [](auto* item) { return item->isCompleted; });
    std::vector<vault::LocalDataVaultDocument> documents;
    for (std::size_t i = 0; i < kept.size() && i < 800; ++i) documents.push_back(reminderDocument(*kept[i], syncedAt));
    const std::string summary =
        n > 0 ? count(n) + " reminder" + plural(n) + " available locally, including " + count(completed) +
                    " completed. Notes, URLs, priorities, and locations are never retained."
              : "Reminders is connected locally; no reminder titles were available.";
    return source(LocalLifeContextSource::reminders,
                  "Reminder titles, lists, due/completion timing, and status\u2014never notes, URLs, priorities, or "
                  "locations.",
                  n, summary, std::move(documents), syncedAt);
}

}  // namespace velmora::lifecontext::builder
