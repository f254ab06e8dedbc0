#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "builder_rules.h"
#include "date_wording.h"
#include "records/text.h"

namespace velmora::lifecontext::builder {

using namespace detail;

namespace {

const std::string& appKey(const LocalActivityContextEntry& entry) {
    return entry.bundleIdentifier ? *entry.bundleIdentifier : entry.appName;
}

vault::LocalDataVaultDocument dayDocument(const std::string& day, const std::vector<const LocalActivityContextEntry*>& entries) {
    struct Total {
        std::string name;
        double duration = 0;
    };
    std::vector<std::string> order;
    std::map<std::string, Total> totals;
    for (const auto* entry : entries) {
        auto [it, inserted] = totals.try_emplace(appKey(*entry), Total{entry->appName, 0});
        if (inserted) order.push_back(it->first);
        it->second.duration += entry->duration;
    }
    std::vector<Total> apps;
    for (const auto& key : order) apps.push_back(totals[key]);
    std::stable_sort(apps.begin(), apps.end(), [](const Total& a, const Total& b) { return a.duration > b.duration; });
    double dayTotal = 0;
    for (const auto& app : apps) dayTotal += app.duration;
    std::vector<std::string> lines, tags{"local", "activity", "time", "rhythm"};
    for (std::size_t i = 0; i < apps.size() && i < 8; ++i) {
        lines.push_back(apps[i].name + ": " + formatDuration(apps[i].duration));
        tags.push_back(apps[i].name);
    }
    std::vector<std::string> preview(lines.begin(), lines.begin() + static_cast<long>(std::min<std::size_t>(3, lines.size())));
    std::vector<std::string> body{"Day: " + day, "Observed app time: " + formatDuration(dayTotal), "App-name totals:"};
    body.insert(body.end(), lines.begin(), lines.end());
    return document(LocalLifeContextSource::activity, "local-life-activity-" + safeIdentifier(day),
                    "Activity rhythm \u2022 " + day, formatDuration(dayTotal), joined(preview, " \u2022 "), body,
                    std::move(tags), wording::dayStart(day));
}

}  // namespace

vault::LocalDataVaultSourceBackup activitySource(const std::vector<LocalActivityContextEntry>& entries, Date syncedAt) {
    std::map<std::string, std::vector<const LocalActivityContextEntry*>, std::greater<>> days;
    std::set<std::string> apps;
    double total = 0;
    long long kept = 0;
    for (const auto& entry : entries) {
        if (!(entry.duration >= 30) || records::text::trimmed(entry.appName).empty()) continue;
        days[entry.dayKey].push_back(&entry);
        apps.insert(appKey(entry));
        total += entry.duration;
        ++kept;
    }
    std::vector<vault::LocalDataVaultDocument> documents;
    for (const auto& [day, dayEntries] : days) {
        if (documents.size() == 31) break;
        documents.push_back(dayDocument(day, dayEntries));
    }
    const long long appCount = static_cast<long long>(apps.size()), dayCount = static_cast<long long>(days.size());
    const std::string summary =
        kept > 0 ? formatDuration(total) + " observed across " + count(appCount) + " app" + plural(appCount) +
                       " over " + count(dayCount) + " day" + plural(dayCount) +
                       ". No URLs, window titles, keystrokes, or screenshots are collected."
                 : "Activity Rhythm is on. Tolva will learn app-name duration patterns while Velmora Local is running.";
    return source(LocalLifeContextSource::activity,
                  "App-name duration totals\u2014never URLs, window titles, keystrokes, or screenshots.", kept, summary,
                  std::move(documents), syncedAt);
}

}  // namespace velmora::lifecontext::builder
