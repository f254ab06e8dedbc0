#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "../unicode_text.h"
#include "worldmodel/world_context_compiler.h"

namespace velmora::worldmodel {

struct PersonalWorldContextIndex::Prepared {
    struct Name {
        const PersonalEntity* entity;
        std::vector<std::string> terms;
        std::vector<std::string> foldedTerms;  // quick pre-check
        // The whole-word test, compiled once, on the first turn that needs it.
        mutable std::unique_ptr<text::WholeWordMatcher> pattern;
    };
    // A record's keywords as dictionary ids (sorted, unique) and, for beliefs, a bit per source
    // kind of its supporting evidence.
    struct Keys {
        std::vector<std::uint32_t> keywords;
        std::uint32_t supportKinds = 0;
    };

    const PersonalWorldModel* model = nullptr;
    EvidenceByID evidenceByID;
    EntityByID entityByID;
    std::vector<Name> names;
    std::mutex matcherLock;  // the compiled patterns keep matching state
    std::unordered_map<std::string, std::uint32_t> dictionary;
    std::vector<Keys> beliefs, episodes, events;

    std::vector<std::uint32_t> keywordIDs(std::string_view text);
};

}  // namespace velmora::worldmodel
