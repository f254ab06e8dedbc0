#include <algorithm>
#include <set>
#include <unordered_map>

#include "builder_rules.h"
#include "date_wording.h"
#include "platform/linux_wording.h"
#include "records/text.h"
#include "relationships/relationship_text.h"

namespace velmora::lifecontext::builder {

using namespace detail;
using records::text::trimmed;

namespace {

struct Correspondent {
    std::string name;
    std::vector<const LocalMailContextInteraction*> interactions;
    Date latest{};
};

vault::LocalDataVaultDocument correspondentDocument(const Correspondent& c) {
    long long received = 0, sent = 0;
    Date first = c.latest;
    for (const auto* i : c.interactions) {
        (i->direction == LocalMailContextInteraction::Direction::received ? received : sent)++;
        first = std::min(first, i->observedAt);
    }
    const std::string pattern = received > 0 && sent > 0 ? "Two-way correspondence" : "One-direction correspondence";
    const std::string latest = wording::abbreviatedDate(c.latest);
    return document(LocalLifeContextSource::mail, "local-life-mail-" + safeIdentifier(c.name), c.name, pattern,
                    count(received) + " received \u2022 " + count(sent) + " sent \u2022 latest " + latest,
                    {"Correspondent: " + c.name, "Messages received: " + count(received), "Messages sent: " + count(sent),
                     "Pattern: " + pattern, "First observed: " + wording::abbreviatedDate(first),
                     "Most recent: " + latest},
                    {"local", "mail", "correspondence", "person", c.name}, c.latest);
}

struct DomainSummary {
    std::string domain;
    long long visits = 0;
    Date first = Date::max();
    Date latest = Date::min();
    std::set<std::string> browsers;
};

vault::LocalDataVaultDocument domainDocument(const DomainSummary& d) {
    const std::vector<std::string> browsers(d.browsers.begin(), d.browsers.end());
    const std::string latest = wording::abbreviatedDate(d.latest);
    std::vector<std::string> tags{"local", "browser", "web", "rhythm", d.domain};
    tags.insert(tags.end(), browsers.begin(), browsers.end());
    return document(LocalLifeContextSource::browserHistory, "local-life-browserHistory-" + safeIdentifier(d.domain),
                    d.domain, joined(browsers, " + "),
                    count(d.visits) + " visit" + plural(d.visits) + " \u2022 latest " + latest,
                    {"Domain: " + d.domain, "Recent visits: " + count(d.visits), "Browsers: " + joined(browsers, ", "),
                     "First seen in this window: " + wording::abbreviatedDate(d.first), "Most recent: " + latest},
                    std::move(tags), d.latest);
}

}  // namespace

vault::LocalDataVaultSourceBackup mailSource(const std::vector<LocalMailContextInteraction>& interactions,
                                             Date syncedAt) {
    std::unordered_map<std::string, std::size_t> index;
    std::vector<Correspondent> groups;
    long long kept = 0;
    for (const auto& interaction : interactions) {
        const std::string name = trimmed(interaction.displayName);
        if (relationships::text::characterCount(name) < 2 || name.find('@') != std::string::npos) continue;
        ++kept;
        const auto [it, inserted] = index.try_emplace(relationships::text::folded(interaction.displayName), groups.size());
        if (inserted) groups.push_back({name, {}, interaction.observedAt});
        auto& group = groups[it->second];
        group.interactions.push_back(&interaction);
        group.latest = std::max(group.latest, interaction.observedAt);
    }
    std::vector<const Correspondent*> sorted;
    for (const auto& group : groups) sorted.push_back(&group);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
        if (a->interactions.size() != b->interactions.size()) return a->interactions.size() > b->interactions.size();
        return a->latest > b->latest;
    });
    std::vector<vault::LocalDataVaultDocument> documents;
    for (std::size_t i = 0; i < sorted.size() && i < 600; ++i) documents.push_back(correspondentDocument(*sorted[i]));
    const long long people = static_cast<long long>(groups.size());
    const std::string summary =
        kept > 0 ? count(kept) + " recent interactions across " + count(people) + " named correspondent" + plural(people) +
                       ". Addresses, subjects, bodies, attachments, and message IDs are never retained."
                 : platform::linuxWording("Apple Mail is connected locally; no recent named correspondence was available.");
    // The source keeps these texts as shown: in Linux words, since its mail is local mail folders'.
    return source(LocalLifeContextSource::mail,
                  platform::linuxWording("Names and interaction counts from Apple Mail\u2014never addresses, subjects, "
                                         "bodies, attachments, or message IDs."),
                  kept, summary, std::move(documents), syncedAt);
}

vault::LocalDataVaultSourceBackup browserHistorySource(const std::vector<LocalBrowserHistoryContextVisit>& visits,
                                                       Date syncedAt) {
    std::unordered_map<std::string, std::size_t> index;
    std::vector<DomainSummary> groups;
    std::set<std::string> browsers;
    long long total = 0;
    for (const auto& visit : visits) {
        if (visit.domain.empty() || visit.domain.find_first_of("/?") != std::string::npos || visit.visitCount <= 0)
            continue;
        std::string domain = records::text::lowercased(visit.domain);
        const auto [it, inserted] = index.try_emplace(domain, groups.size());
        if (inserted) groups.push_back(DomainSummary{std::move(domain), 0, Date::max(), Date::min(), {}});
        auto& group = groups[it->second];
        group.visits += visit.visitCount;
        group.first = std::min(group.first, visit.visitedAt);
        group.latest = std::max(group.latest, visit.visitedAt);
        group.browsers.insert(visit.browserName);
        browsers.insert(visit.browserName);
        total += visit.visitCount;
    }
    std::vector<const DomainSummary*> sorted;
    for (const auto& group : groups) sorted.push_back(&group);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
        if (a->visits != b->visits) return a->visits > b->visits;
        return a->latest > b->latest;
    });
    std::vector<vault::LocalDataVaultDocument> documents;
    for (std::size_t i = 0; i < sorted.size() && i < 300; ++i) documents.push_back(domainDocument(*sorted[i]));
    const long long domains = static_cast<long long>(groups.size()), browserCount = static_cast<long long>(browsers.size());
    const std::string summary =
        total > 0 ? count(total) + " recent visits across " + count(domains) + " domain" + plural(domains) + " and " +
                        count(browserCount) + " browser" + plural(browserCount) +
                        ". Full URLs, page titles, searches, and private-window activity are never retained."
                  : "Web Rhythm is connected locally; no readable recent browser history was found.";
    return source(LocalLifeContextSource::browserHistory,
                  "Domains, visit counts, and recent rhythm\u2014never full URLs, page titles, searches, or "
                  "private-window activity.",
                  total, summary, std::move(documents), syncedAt);
}

}  // namespace velmora::lifecontext::builder
