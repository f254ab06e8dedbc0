#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault/local_data_vault_document.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::worldmodel {

inline constexpr std::string_view kWorldModelSourceID = "local-world-model";
inline constexpr std::string_view kWorldModelTag = "world-model";

// Dates on cards: the locale's abbreviated date style ("Mar 5, 2024" in English), no time.
class WorldContextDateFormatter final {
public:
    // The given locale (e.g. "en_US") and time zone (e.g. "UTC").
    WorldContextDateFormatter(const std::string& locale, const std::string& timeZone);
    ~WorldContextDateFormatter();
    WorldContextDateFormatter(const WorldContextDateFormatter&) = delete;
    WorldContextDateFormatter& operator=(const WorldContextDateFormatter&) = delete;

    // The user's locale and time zone; one per thread, made on first use.
    static const WorldContextDateFormatter& current();

    std::string format(Date date) const;

private:
    struct Format;
    std::unique_ptr<Format> format_;
};

// Lookup tables a compile builds once; the cards only read them.
using EvidenceByID = std::unordered_map<std::string_view, const PersonalEvidence*>;
using EntityByID = std::unordered_map<std::string_view, const PersonalEntity*>;

// The text form in which one belief, episode or event reaches a private chat turn: evidence
// before interpretation, the interpretation named as a working read, then its uncertainty.
namespace PersonalWorldContextCards {

vault::LocalDataVaultDocument beliefDocument(const PersonalBelief& belief, const EvidenceByID& evidenceByID,
                                             const EntityByID& entityByID, const WorldContextDateFormatter& dates);
vault::LocalDataVaultDocument episodeDocument(const LifeEpisode& episode, const EvidenceByID& evidenceByID,
                                              const EntityByID& entityByID, const WorldContextDateFormatter& dates);
vault::LocalDataVaultDocument eventDocument(const PersonalEvent& event, const EvidenceByID& evidenceByID,
                                            const EntityByID& entityByID, const WorldContextDateFormatter& dates);

// Adds a titled block of at most three evidence lines; nothing for no evidence.
void appendSection(std::string_view title, const std::vector<const PersonalEvidence*>& evidence,
                   std::vector<std::string>& blocks);

// "Since <start>" for an open episode, else "<start>–<end>".
std::string dateRangeLabel(const LifeEpisode& episode, const WorldContextDateFormatter& dates);

}  // namespace PersonalWorldContextCards
}  // namespace velmora::worldmodel
