#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "worldmodel/personal_evidence.h"

namespace velmora::worldmodel {

// Evidence looked up by identifier; the first record of an identifier wins. Holds pointers into
// the list it was built from, which must outlive it unchanged.
class EvidenceIndex final {
public:
    explicit EvidenceIndex(const std::vector<PersonalEvidence>& evidence) {
        byID_.reserve(evidence.size());
        for (const auto& e : evidence) byID_.emplace(e.id, &e);
    }
    const PersonalEvidence* find(std::string_view id) const {
        const auto it = byID_.find(id);
        return it == byID_.end() ? nullptr : it->second;
    }
    bool contains(std::string_view id) const { return byID_.count(id) > 0; }
    // The records of the identifiers in order; unknown ones skipped, repeats kept.
    std::vector<PersonalEvidence> resolve(const std::vector<std::string>& ids) const {
        std::vector<PersonalEvidence> out;
        for (const auto& id : ids) {
            if (const auto* e = find(id)) out.push_back(*e);
        }
        return out;
    }

private:
    std::unordered_map<std::string_view, const PersonalEvidence*> byID_;
};

}  // namespace velmora::worldmodel
