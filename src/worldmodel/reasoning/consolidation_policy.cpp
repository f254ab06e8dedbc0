#include "worldmodel/consolidation_policy.h"

#include <algorithm>

#include "reasoning_text.h"

namespace velmora::worldmodel {
namespace {

bool isWalletPayloadKey(std::string key) {
    key = text::lowercased(key);
    key.erase(std::remove(key.begin(), key.end(), '_'), key.end());
    static const std::set<std::string, std::less<>> walletKeys{"address", "balance", "asset",
                                                               "assets",  "tokenownership", "walletname"};
    return walletKeys.count(key) > 0;
}

bool isTolvaInference(const PersonalEvidence& e) { return e.evidenceType == PersonalEvidenceType::tolvaInference; }

std::vector<std::string> ancestorPieces(const std::string& value) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= value.size()) {
        const auto comma = value.find(',', start);
        const auto end = comma == std::string::npos ? value.size() : comma;
        if (end > start) pieces.push_back(text::trimmed(std::string_view(value).substr(start, end - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

}  // namespace

namespace PersonalWorldModelPrivacyPolicy {

bool permitsConsolidationEvidence(const PersonalEvidence& evidence) {
    using Kind = LocalDataVaultSourceKind;
    const std::string sourceText = text::lowercased(evidence.sourceID + " " + evidence.provenance.adapterID);
    if (sourceText.find("wallet") != std::string::npos) return false;
    if (evidence.structuredPayload) {
        for (const auto& [key, value] : *evidence.structuredPayload) {
            if (isWalletPayloadKey(key)) return false;
        }
    }
    switch (evidence.sourceKind) {
        case Kind::relationshipReplay:
            return evidence.evidenceType == PersonalEvidenceType::userConfirmation ||
                   evidence.evidenceType == PersonalEvidenceType::reviewedInterpretation;
        case Kind::threads: return evidence.userAuthored && !evidence.containsThirdPartyData;
        case Kind::reminders:
        case Kind::mail:
        case Kind::discord:
        case Kind::generatedImages: return false;
        default: return true;
    }
}

}  // namespace PersonalWorldModelPrivacyPolicy

namespace PersonalWorldModelConsolidationPolicy {

std::set<std::string> newEvidenceIDs(const PersonalWorldModel& model) {
    std::set<std::string> considered;
    if (model.consolidationCheckpoint) {
        considered.insert(model.consolidationCheckpoint->consideredEvidenceIDs.begin(),
                          model.consolidationCheckpoint->consideredEvidenceIDs.end());
    }
    std::set<std::string> fresh;
    for (const auto& e : model.evidence) {
        if (!considered.count(e.id)) fresh.insert(e.id);
    }
    return fresh;
}

}  // namespace PersonalWorldModelConsolidationPolicy

namespace PersonalWorldModelConsolidator {

std::size_t independentSourceCount(const std::vector<PersonalEvidence>& evidence) {
    std::set<std::string> keys;
    for (const auto& e : evidence) {
        // The prefix keeps a record's own key apart from any source record identifier.
        keys.insert(e.provenance.sourceRecordID ? "record\n" + *e.provenance.sourceRecordID
                                                : "own\n" + e.provenance.adapterID + ":" + e.id);
    }
    return keys.size();
}

bool hasIndependentAuthority(const std::vector<PersonalEvidence>& cited) {
    std::vector<PersonalEvidence> direct;
    std::copy_if(cited.begin(), cited.end(), std::back_inserter(direct), [](const auto& e) { return !isTolvaInference(e); });
    if (direct.empty()) return false;
    std::vector<std::string> ancestors;
    for (const auto& e : cited) {
        if (!isTolvaInference(e) || !e.structuredPayload) continue;
        const auto it = e.structuredPayload->find(std::string(kAncestorEvidenceIDsKey));
        if (it == e.structuredPayload->end()) continue;
        const auto pieces = ancestorPieces(it->second);
        ancestors.insert(ancestors.end(), pieces.begin(), pieces.end());
    }
    if (ancestors.empty()) return true;
    const bool overlaps = std::any_of(direct.begin(), direct.end(), [&](const auto& e) {
        return std::find(ancestors.begin(), ancestors.end(), e.id) != ancestors.end();
    });
    return overlaps || independentSourceCount(direct) >= 2;
}

bool isSensitive(const WorldModelMutationProposal& proposal) {
    static const std::vector<std::string_view> keywords{
        "trauma",       "diagnosis",    "mental illness",           "sexual",     "abuse",
        "addiction",    "another person's intent", "their intent", "relationship ended", "breakup",
        "identity",     "personality disorder"};
    std::vector<std::string> texts{proposal.reason};
    if (proposal.belief) {
        texts.push_back(proposal.belief->predicate);
        texts.push_back(proposal.belief->claim);
    }
    if (proposal.event) texts.push_back(proposal.event->title);
    if (proposal.episode) texts.push_back(proposal.episode->title);
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? " " : "") + texts[i];
    return text::containsAny(text::lowercased(joined), keywords);
}

bool isBroadIdentityClaim(std::string_view claim) {
    static const std::vector<std::string_view> phrases{"always", "never", "personality", "identity",
                                                       "is an ", "is a ", "fundamentally"};
    return text::containsAny(text::lowercased(claim), phrases);
}

}  // namespace PersonalWorldModelConsolidator
}  // namespace velmora::worldmodel
