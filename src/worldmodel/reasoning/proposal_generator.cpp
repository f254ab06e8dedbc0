#include "worldmodel/proposal_generator.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "reasoning_text.h"
#include "worldmodel/proposal_decoder.h"

namespace velmora::worldmodel {
namespace {

using Object = std::map<std::string, std::string>;

std::string cut(std::string_view value, std::size_t limit, std::size_t keep) {
    std::string trimmed = text::trimmed(value);
    if (text::characterCount(trimmed) <= limit) return trimmed;
    return text::prefixCharacters(trimmed, keep) + "...[trimmed]";
}

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + ids[i];
    return out;
}

std::string twoDecimals(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("0.00");
}

// Compact, keys sorted (std::map), invalid UTF-8 replaced, "/" escaped as "\/".
std::string written(const Object& object) {
    const std::string dumped =
        nlohmann::json(object).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(dumped.size() + 8);
    for (char c : dumped) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

Object evidenceObject(const PersonalEvidence& e) {
    return {{"id", e.id},
            {"authority", std::string(rawValue(e.evidenceType))},
            {"subjectEntityID", e.subjectEntityID.value_or(std::string(kSelfEntityID))},
            {"observedAt", e.observedAt ? formatInternetDate(*e.observedAt) : "unknown"},
            {"content", cut(e.content, 320, 307)},
            {"confidence", twoDecimals(e.confidence)}};
}

Object entityObject(const PersonalEntity& e) {
    return {{"id", e.id},
            {"type", std::string(rawValue(e.type))},
            {"name", cut(e.canonicalName, 80, 67)},
            {"userConfirmed", e.userConfirmed ? "true" : "false"}};
}

Object beliefObject(const PersonalBelief& b) {
    return {{"id", b.id},
            {"subjectEntityID", b.subjectEntityID},
            {"predicate", cut(b.predicate, 100, 87)},
            {"claim", cut(b.claim, 320, 307)},
            {"status", std::string(rawValue(b.status))},
            {"confidence", twoDecimals(b.confidence)},
            {"evidenceForIDs", joined(b.evidenceForIDs)},
            {"evidenceAgainstIDs", joined(b.evidenceAgainstIDs)},
            {"userVerdict", b.userVerdict ? std::string(rawValue(*b.userVerdict)) : std::string()}};
}

Object eventObject(const PersonalEvent& e) {
    return {{"id", e.id},
            {"type", std::string(rawValue(e.type))},
            {"title", cut(e.title, 120, 107)},
            {"occurredAt", formatInternetDate(e.occurredAt)},
            {"evidenceIDs", joined(e.evidenceIDs)}};
}

Object episodeObject(const LifeEpisode& e) {
    return {{"id", e.id},
            {"title", cut(e.title, 120, 107)},
            {"status", std::string(rawValue(e.status))},
            {"startDate", formatInternetDate(e.startDate)},
            {"evidenceIDs", joined(e.evidenceIDs)},
            {"beliefIDs", joined(e.beliefIDs)}};
}

// The newest `cap` records by date (stable), written one by one.
template <class Record, class DateOf, class Write>
std::vector<std::string> newestWritten(std::vector<const Record*> records, DateOf dateOf, Write write, std::size_t cap) {
    std::stable_sort(records.begin(), records.end(), [&](const Record* a, const Record* b) { return dateOf(*a) > dateOf(*b); });
    if (records.size() > cap) records.resize(cap);
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const Record* r : records) out.push_back(written(write(*r)));
    return out;
}

template <class Record>
std::vector<const Record*> pointers(const std::vector<Record>& records) {
    std::vector<const Record*> out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back(&r);
    return out;
}

std::size_t arrayBytes(const std::vector<std::string>& items) {
    std::size_t size = 2 + (items.empty() ? 0 : items.size() - 1);
    for (const auto& item : items) size += item.size();
    return size;
}

std::string arrayText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

}  // namespace

LocalWorldModelProposalGeneratorError::LocalWorldModelProposalGeneratorError(Kind kind)
    : std::runtime_error(kind == Kind::runtimeUnavailable
                             ? std::string(LocalWorldModelProposalGenerator::kUnavailableSentence)
                             : std::string("The local model runtime is not ready in this build yet.")),
      kind_(kind) {}

const std::string& LocalWorldModelProposalGenerator::systemPrompt() {
    static const std::string prompt = [] {
        const char* lines[] = {
            "You are Tolva's private local world-model consolidator: a quiet librarian and skeptical biographer.",
            "You run only on-device. Return ONLY strict JSON with this outer shape:",
            R"({"schemaVersion":1,"proposals":[...]})",
            "",
            "Each proposal must contain every key:",
            "id, operation, targetID, reason, evidenceIDs, contradictingEvidenceIDs, confidence,",
            "requiresUserConfirmation, provenance, timestamp, entity, relation, belief, event, episode.",
            "Use null for unused draft objects. provenance must be:",
            R"({"source":"local-consolidation","consolidatorVersion":"living-world-model-v1","modelVersion":"local-runtime"}.)",
            "Timestamps must be ISO-8601.",
            "",
            "Allowed operations:",
            "createEntity, addAlias, createRelation, createBelief, strengthenBelief, weakenBelief,",
            "supersedeBelief, attachSupportingEvidence, attachContradictingEvidence, createEvent,",
            "updateEpisode, createEpisode, markEpisodeEnded.",
            "",
            "Rules:",
            "- Never invent or alter an evidence ID. Reference only IDs present in newEvidence or existing records.",
            "- Produce at most 8 small proposals. Do not rewrite the model.",
            "- Prefer revising, weakening, narrowing, or superseding an old belief over accumulating labels.",
            "- For every belief you strengthen, actively search the supplied evidence for contradiction.",
            "- Absence of contradiction is not confirmation.",
            "- One weak signal must not become a broad identity claim.",
            "- A Tolva inference cannot strengthen another inference by repetition.",
            ("- Person identity merges, intimate claims, another person's intent, and identity-defining claims "
             "require user confirmation."),
            "- Events are meaningful transitions, not duplicated source rows.",
            "- Episodes need clustered evidence across time or a strong explicit user statement.",
            "- Never propose wallet, address, balance, asset, or token-derived meaning.",
            "- Preserve uncertainty and use humane, provisional language.",
        };
        std::string out;
        for (std::size_t i = 0; i < std::size(lines); ++i) out += (i ? "\n" : "") + std::string(lines[i]);
        return out;
    }();
    return prompt;
}

LocalWorldModelProposalGenerator::LocalWorldModelProposalGenerator(std::shared_ptr<LocalModelAsking> localService,
                                                                   std::function<bool()> isAvailable)
    : executionPolicy_{{inference::ProtectedContextReason::privateWorldModel,
                        inference::ProtectedContextReason::localOnlyDocument,
                        inference::ProtectedContextReason::localConversationHistory}},
      localService_(std::move(localService)),
      isAvailable_(std::move(isAvailable)) {}

std::string LocalWorldModelProposalGenerator::boundedContext(const PersonalWorldModel& model,
                                                             const std::set<std::string>& newEvidenceIDs,
                                                             std::size_t maximumBytes) {
    std::vector<const PersonalEvidence*> fresh;
    for (const auto& e : model.evidence) {
        if (newEvidenceIDs.count(e.id)) fresh.push_back(&e);
    }
    // Each list is newest first, so dropping from its end drops the oldest record.
    std::array<std::vector<std::string>, 5> lists{
        newestWritten<PersonalBelief>(pointers(model.beliefs), [](const auto& b) { return b.lastUpdatedAt; }, beliefObject, 16),
        [&] {
            std::vector<std::string> out;
            for (std::size_t i = 0; i < model.entities.size() && i < 24; ++i) out.push_back(written(entityObject(model.entities[i])));
            return out;
        }(),
        newestWritten<LifeEpisode>(pointers(model.episodes), [](const auto& e) { return e.startDate; }, episodeObject, 6),
        newestWritten<PersonalEvent>(pointers(model.events), [](const auto& e) { return e.occurredAt; }, eventObject, 8),
        newestWritten<PersonalEvidence>(
            fresh, [](const auto& e) { return e.observedAt.value_or(e.ingestedAt); }, evidenceObject, 12),
    };
    static constexpr std::array<std::string_view, 5> keys{"existingBeliefs", "existingEntities", "existingEpisodes",
                                                          "existingEvents", "newEvidence"};
    const auto total = [&] {
        std::size_t size = 2 + keys.size() - 1;  // braces and commas between members
        for (std::size_t i = 0; i < keys.size(); ++i) size += keys[i].size() + 3 + arrayBytes(lists[i]);
        return size;
    };
    // Order in which lists give up their oldest record: new evidence first, entities last.
    static constexpr std::array<std::size_t, 5> dropOrder{4, 0, 3, 2, 1};
    for (std::size_t which = 0; total() > maximumBytes && which < dropOrder.size();) {
        auto& list = lists[dropOrder[which]];
        if (list.empty()) {
            ++which;
        } else {
            list.pop_back();
        }
    }
    if (total() > maximumBytes) throw WorldModelProposalDecodingError(WorldModelProposalDecodingError::Kind::payloadTooLarge);

    std::string out = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        out += (i ? ",\"" : "\"") + std::string(keys[i]) + "\":" + arrayText(lists[i]);
    }
    return out + "}";
}

std::vector<WorldModelMutationProposal> LocalWorldModelProposalGenerator::proposals(
    const PersonalWorldModel& model, const std::set<std::string>& newEvidenceIDs, const std::string& conversationID,
    std::stop_token stop) {
    using Kind = LocalWorldModelProposalGeneratorError::Kind;
    if (!isAvailable_ || !isAvailable_()) throw LocalWorldModelProposalGeneratorError(Kind::runtimeUnavailable);
    LocalModelRequest request{std::string(kRequestLine), conversationID, systemPrompt(),
                              boundedContext(model, newEvidenceIDs)};
    if (!isAvailable_()) throw LocalWorldModelProposalGeneratorError(Kind::localGemmaUnavailable);
    const std::string answer = localService_->ask(request, stop);
    return WorldModelProposalDecoder::decode(answer);
}

}  // namespace velmora::worldmodel
