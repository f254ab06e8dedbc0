#include "worldmodel/world_context_cards.h"

#include <algorithm>
#include <cmath>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "reasoning_text.h"

namespace velmora::worldmodel {

struct WorldContextDateFormatter::Format {
    std::unique_ptr<icu::DateFormat> formatter;
};

WorldContextDateFormatter::WorldContextDateFormatter(const std::string& locale, const std::string& timeZone)
    : format_(std::make_unique<Format>()) {
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    format_->formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, chosen));
    if (format_->formatter) {
        format_->formatter->adoptTimeZone(timeZone.empty() ? icu::TimeZone::createDefault()
                                                           : icu::TimeZone::createTimeZone(timeZone.c_str()));
    }
}

WorldContextDateFormatter::~WorldContextDateFormatter() = default;

const WorldContextDateFormatter& WorldContextDateFormatter::current() {
    thread_local const WorldContextDateFormatter formatter("", "");
    return formatter;
}

std::string WorldContextDateFormatter::format(Date date) const {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    if (!format_->formatter) return formatInternetDate(date).substr(0, 10);
    icu::UnicodeString out;
    format_->formatter->format(static_cast<UDate>(millis), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

namespace PersonalWorldContextCards {
namespace {

using vault::LocalDataVaultDocument;
using Type = PersonalEvidenceType;

std::vector<const PersonalEvidence*> resolved(const std::vector<std::string>& ids, const EvidenceByID& table) {
    std::vector<const PersonalEvidence*> out;
    for (const auto& id : ids) {
        if (const auto it = table.find(id); it != table.end()) out.push_back(it->second);
    }
    return out;
}

std::vector<std::string> resolvedNames(const std::vector<std::string>& ids, const EntityByID& table) {
    std::vector<std::string> out;
    for (const auto& id : ids) {
        if (const auto it = table.find(id); it != table.end()) out.push_back(it->second->canonicalName);
    }
    return out;
}

std::string evidenceLine(const PersonalEvidence& e) {
    const std::string content = text::trimmed(e.content);
    if (text::characterCount(content) <= 240) return "- " + content;
    return "- " + text::trimmed(text::prefixCharacters(content, 240)) + "\u2026";
}

std::string percent(double confidence) {
    return std::to_string(std::isfinite(confidence) ? text::roundedHalfAway(confidence * 100) : 0);
}

std::string joinedWith(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

bool anyThirdParty(const std::vector<const PersonalEvidence*>& records) {
    return std::any_of(records.begin(), records.end(), [](const auto* e) { return e->containsThirdPartyData; });
}

// The entities line and the supporting evidence shared by episode and event cards.
void appendLinkedLines(const std::vector<std::string>& entityIDs, const std::vector<const PersonalEvidence*>& evidence,
                       const EntityByID& entityByID, std::vector<std::string>& lines) {
    const auto names = resolvedNames(entityIDs, entityByID);
    if (!names.empty()) lines.push_back("- Relevant entities: " + joinedWith(names, ", "));
    if (!evidence.empty()) {
        lines.push_back("\nSUPPORTING EVIDENCE");
        for (std::size_t i = 0; i < evidence.size() && i < 3; ++i) lines.push_back(evidenceLine(*evidence[i]));
    }
}

LocalDataVaultDocument card(std::string id, std::string title, std::optional<std::string> subtitle, std::string preview,
                            std::string body, std::vector<std::string> tags, Date updatedAt) {
    LocalDataVaultDocument d;
    d.id = std::move(id);
    d.sourceID = std::string(kWorldModelSourceID);
    d.sourceKind = vault::LocalDataVaultSourceKind::tolvaRead;
    d.sourceTitle = "Personal world model";
    d.title = std::move(title);
    d.subtitle = std::move(subtitle);
    d.preview = std::move(preview);
    d.body = std::move(body);
    d.tags = std::move(tags);
    d.updatedAt = updatedAt;
    return d;
}

}  // namespace

void appendSection(std::string_view title, const std::vector<const PersonalEvidence*>& evidence,
                   std::vector<std::string>& blocks) {
    if (evidence.empty()) return;
    std::string block(title);
    for (std::size_t i = 0; i < evidence.size() && i < 3; ++i) block += "\n" + evidenceLine(*evidence[i]);
    blocks.push_back(std::move(block));
}

std::string dateRangeLabel(const LifeEpisode& episode, const WorldContextDateFormatter& dates) {
    if (!episode.endDate) return "Since " + dates.format(episode.startDate);
    return dates.format(episode.startDate) + "\u2013" + dates.format(*episode.endDate);
}

LocalDataVaultDocument beliefDocument(const PersonalBelief& belief, const EvidenceByID& evidenceByID,
                                      const EntityByID& entityByID, const WorldContextDateFormatter&) {
    const auto supporting = resolved(belief.evidenceForIDs, evidenceByID);
    const auto contradicting = resolved(belief.evidenceAgainstIDs, evidenceByID);
    static const std::pair<std::string_view, std::vector<Type>> groups[] = {
        {"USER-STATED", {Type::userStatement}},
        {"USER-CONFIRMED", {Type::userConfirmation}},
        {"SOURCE-RECORDED", {Type::sourceRecord}},
        {"VELMORA-DERIVED", {Type::velmoraDerived, Type::systemProjection}},
        {"LOCALLY OBSERVED AGGREGATES", {Type::behavioralAggregate}},
        {"TOLVA INFERRED", {Type::tolvaInference}},
        {"USER-REVIEWED INTERPRETATIONS", {Type::reviewedInterpretation}},
    };
    std::vector<std::string> blocks;
    for (const auto& [title, types] : groups) {
        std::vector<const PersonalEvidence*> group;
        for (const auto* e : supporting) {
            if (std::find(types.begin(), types.end(), e->evidenceType) != types.end()) group.push_back(e);
        }
        appendSection(title, group, blocks);
    }
    const bool current = belief.isCurrent();
    if (current) {
        blocks.push_back("TOLVA HYPOTHESIS\n- " + belief.claim + " (" + percent(belief.confidence) + "% working confidence)");
    } else {
        blocks.push_back("CHANGED / OUTDATED\n- " + belief.claim + " (" + std::string(rawValue(belief.status)) +
                         "; do not present as current truth)");
    }
    appendSection("CONTRADICTING EVIDENCE", contradicting, blocks);
    if (contradicting.empty()) {
        blocks.push_back(
            "UNCERTAINTIES\n- No meaningful contradictory evidence is currently attached; absence of contradiction is not "
            "proof.");
    } else if (belief.status == PersonalBeliefStatus::tentative || belief.userVerdict == PersonalBeliefUserVerdict::unsure) {
        blocks.push_back("UNCERTAINTIES\n- Evidence is mixed. Keep the interpretation provisional.");
    }

    const auto subject = entityByID.find(belief.subjectEntityID);
    const std::string subjectName = subject == entityByID.end() ? "the user" : subject->second->canonicalName;
    std::vector<std::string> tags{"local", "world-model", "belief", "entity-id-" + belief.subjectEntityID,
                                  std::string(rawValue(belief.status))};
    tags.insert(tags.end(), belief.contextTags.begin(), belief.contextTags.end());
    if (anyThirdParty(supporting) || anyThirdParty(contradicting)) tags.push_back("third-party");
    return card("world-belief-" + belief.id, "Working read about " + subjectName + ": " + belief.predicate,
                current ? "Provisional and evidence-linked" : "Historical read", belief.claim, joinedWith(blocks, "\n\n"),
                std::move(tags), belief.lastUpdatedAt);
}

LocalDataVaultDocument episodeDocument(const LifeEpisode& episode, const EvidenceByID& evidenceByID,
                                       const EntityByID& entityByID, const WorldContextDateFormatter& dates) {
    const auto evidence = resolved(episode.evidenceIDs, evidenceByID);
    std::vector<std::string> lines{"PEOPLE / EPISODE", "- " + episode.summary,
                                   "- Status: " + std::string(rawValue(episode.status)) + "; confidence " +
                                       percent(episode.confidence) + "%"};
    appendLinkedLines(episode.entityIDs, evidence, entityByID, lines);
    if (!episode.userConfirmed) {
        lines.push_back(
            "\nUNCERTAINTIES\n- This episode is an evolving organization of evidence, not a permanent identity label.");
    }
    std::vector<std::string> tags{"local", "world-model", "episode", std::string(rawValue(episode.status))};
    if (anyThirdParty(evidence)) tags.push_back("third-party");
    return card("world-episode-" + episode.id, episode.title, dateRangeLabel(episode, dates), episode.summary,
                joinedWith(lines, "\n"), std::move(tags), episode.endDate.value_or(episode.startDate));
}

LocalDataVaultDocument eventDocument(const PersonalEvent& event, const EvidenceByID& evidenceByID,
                                     const EntityByID& entityByID, const WorldContextDateFormatter& dates) {
    const auto evidence = resolved(event.evidenceIDs, evidenceByID);
    std::vector<std::string> lines{"MEANINGFUL EVENT", "- " + event.summary, "- When: " + dates.format(event.occurredAt),
                                   "- Confidence: " + percent(event.confidence) + "%"};
    if (event.endDate) lines.push_back("- Ended: " + dates.format(*event.endDate));
    appendLinkedLines(event.entityIDs, evidence, entityByID, lines);
    if (!event.userConfirmed) {
        lines.push_back("\nUNCERTAINTIES\n- Tolva has not been told to treat this event interpretation as settled fact.");
    }
    std::vector<std::string> tags{"local", "world-model", "event", std::string(rawValue(event.type))};
    if (anyThirdParty(evidence)) tags.push_back("third-party");
    return card("world-event-" + event.id, event.title,
                event.userConfirmed ? "User-confirmed event" : "Evidence-linked event", event.summary,
                joinedWith(lines, "\n"), std::move(tags), event.endDate.value_or(event.occurredAt));
}

}  // namespace PersonalWorldContextCards
}  // namespace velmora::worldmodel
