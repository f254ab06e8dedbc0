#include <algorithm>

#include "builder_rules.h"
#include "date_wording.h"
#include "records/text.h"
#include "relationships/relationship_text.h"

namespace velmora::lifecontext::builder {

using namespace detail;
using records::text::trimmed;

std::optional<std::string> birthdayLabel(std::optional<int> month, std::optional<int> day) {
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return wording::monthDay(*month, *day);
}

namespace {

vault::LocalDataVaultDocument personDocument(const LocalContactContextPerson& person, Date syncedAt) {
    const std::string name = trimmed(person.displayName);
    std::optional<std::string> alias;
    if (person.nickname) {
        std::string nick = trimmed(*person.nickname);
        if (!nick.empty() && relationships::text::compareIgnoringCase(nick, name) != 0) alias = std::move(nick);
    }
    std::optional<std::string> organization;
    if (person.organizationName && !trimmed(*person.organizationName).empty())
        organization = trimmed(*person.organizationName);
    std::vector<std::string> labels;
    for (const auto& relation : person.relationships)
        if (auto label = trimmed(relation); !label.empty()) labels.push_back(std::move(label));
    const auto birthday = birthdayLabel(person.birthdayMonth, person.birthdayDay);

    std::vector<std::string> lines{"Name: " + name};
    if (alias) lines.push_back("Also known as: " + *alias);
    if (organization) lines.push_back("Organization: " + *organization);
    if (!labels.empty()) lines.push_back("Relationship labels: " + joined(labels, " \u2022 "));
    if (birthday) lines.push_back("Birthday: " + *birthday + " (month and day only)");

    std::vector<std::string> tags{"local", "contact", "person", name};
    if (alias) tags.push_back(*alias);
    tags.insert(tags.end(), person.relationships.begin(), person.relationships.end());
    const std::string preview = lines.size() > 1 ? lines[0] + " \u2022 " + lines[1] : lines[0];
    return document(LocalLifeContextSource::contacts, "local-life-contacts-" + safeIdentifier(person.id), name,
                    alias ? alias : organization, preview, lines, std::move(tags), syncedAt);
}

}  // namespace

vault::LocalDataVaultSourceBackup contactsSource(const std::vector<LocalContactContextPerson>& people, Date syncedAt) {
    std::vector<const LocalContactContextPerson*> kept;
    for (const auto& person : people)
        if (!trimmed(person.displayName).empty()) kept.push_back(&person);
    std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) {
        return relationships::text::compareIgnoringCase(a->displayName, b->displayName) < 0;
    });
    const long long n = static_cast<long long>(kept.size());
    const long long labelled =
        std::count_if(kept.begin(), kept.end(), [](auto* person) { return !person->relationships.empty(); });
    std::vector<vault::LocalDataVaultDocument> documents;
    for (std::size_t i = 0; i < kept.size() && i < 4000; ++i) documents.push_back(personDocument(*kept[i], syncedAt));
    const std::string summary =
        n > 0 ? count(n) + (n == 1 ? " person" : " people") + " available to local Tolva; " + count(labelled) +
                    (labelled == 1 ? " includes" : " include") +
                    " relationship labels. Phone numbers, emails, addresses, and notes are never retained."
              : "Contacts are connected locally; no named contacts were available.";
    return source(LocalLifeContextSource::contacts,
                  "Names, nicknames, organizations, relationship labels, and birthday month/day only.", n, summary,
                  std::move(documents), syncedAt);
}

}  // namespace velmora::lifecontext::builder
