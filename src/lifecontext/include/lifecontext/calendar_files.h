#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_records.h"

// Calendar events and to-dos from iCalendar files (Evolution's local calendars and task
// lists, and .ics files the user chose), read through libical.
namespace velmora::lifecontext::calendar_files {

struct Contents {
    std::vector<LocalCalendarContextEvent> events;
    std::vector<LocalReminderContextItem> reminders;
};

// Events overlapping [windowStart, windowEnd), recurring ones expanded there (at most
// kMaxOccurrences per event); every VTODO except completed ones whose completion (else due)
// date is before completedCutoff. calendarName names events and lists when the file does not
// (X-WR-CALNAME). Components without a start or a summary are skipped. A text that holds no
// VCALENDAR gives empty contents. An event's times are compared as instants in its own zone.
// Bounded for hostile files: lines over kMaxLineBytes are left out, a rule's walk starts at the
// window and takes at most kMaxWalkStepsPerEvent steps, and the recurring events of one file
// yield at most kMaxOccurrencesPerFile occurrences in kMaxWalkStepsPerFile steps in all.
inline constexpr int kMaxOccurrences = 1000;
inline constexpr int kMaxOccurrencesPerFile = 20'000;
inline constexpr int kMaxWalkStepsPerEvent = 20'000;
inline constexpr int kMaxWalkStepsPerFile = 400'000;
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
Contents parse(std::string_view text, const std::string& calendarName, Date windowStart, Date windowEnd,
               Date completedCutoff);

// The display name of a calendar file: its parent folder's name for Evolution's
// "calendar.ics"/"tasks.ics" ("Personal" for the "system" folder), else the file's stem.
std::string defaultCalendarName(const std::filesystem::path& file);

// Evolution's local calendars and task lists under dataHome.
std::vector<std::filesystem::path> evolutionCalendarFiles(const std::filesystem::path& dataHome);

}  // namespace velmora::lifecontext::calendar_files
