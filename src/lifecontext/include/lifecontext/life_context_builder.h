#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_records.h"
#include "vault/local_data_vault_source_backup.h"

// Turns the entries of one life-context source into the vault source that replaces its
// previous copy. Pure functions; none fails. Dates in the texts are worded in the user's
// locale and time zone (ICU's default locale and zone).
namespace velmora::lifecontext::builder {

vault::LocalDataVaultSourceBackup calendarSource(const std::vector<LocalCalendarContextEvent>& events, Date syncedAt);
vault::LocalDataVaultSourceBackup remindersSource(const std::vector<LocalReminderContextItem>& reminders,
                                                  Date syncedAt);
vault::LocalDataVaultSourceBackup contactsSource(const std::vector<LocalContactContextPerson>& people, Date syncedAt);
vault::LocalDataVaultSourceBackup activitySource(const std::vector<LocalActivityContextEntry>& entries, Date syncedAt);
vault::LocalDataVaultSourceBackup mailSource(const std::vector<LocalMailContextInteraction>& interactions,
                                             Date syncedAt);
vault::LocalDataVaultSourceBackup browserHistorySource(const std::vector<LocalBrowserHistoryContextVisit>& visits,
                                                       Date syncedAt);
vault::LocalDataVaultSourceBackup photosSource(const std::vector<LocalPhotoContextAsset>& assets, Date syncedAt);

// Lower-cased, every character that is neither a letter nor a number replaced by "-", one
// pass of "--" to "-", cut to 120 characters; a fresh lower-case UUID when nothing is left.
std::string safeIdentifier(std::string_view value);
// "45m", "2h", "1h 5m"; never less than "1m".
std::string formatDuration(double seconds);
// The user's locale's month-and-day wording of a birthday without year ("April 5").
std::optional<std::string> birthdayLabel(std::optional<int> month, std::optional<int> day);

}  // namespace velmora::lifecontext::builder
