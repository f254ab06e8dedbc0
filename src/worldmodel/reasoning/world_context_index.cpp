#include <algorithm>
#include <mutex>

#include "reasoning_text.h"
#include "world_context_prepared.h"

namespace velmora::worldmodel {
namespace {

std::uint32_t kindBit(vault::LocalDataVaultSourceKind kind) { return 1u << static_cast<unsigned>(kind); }

}  // namespace

std::vector<std::uint32_t> PersonalWorldContextIndex::Prepared::keywordIDs(std::string_view text) {
    std::vector<std::uint32_t> ids;
    for (auto& word : PersonalWorldContextCompiler::keywords(text)) {
        const auto [it, added] = dictionary.emplace(std::move(word), static_cast<std::uint32_t>(dictionary.size()));
        ids.push_back(it->second);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

PersonalWorldContextIndex::PersonalWorldContextIndex(const PersonalWorldModel& model)
    : prepared_(std::make_unique<Prepared>()) {
    Prepared& p = *prepared_;
    p.model = &model;
    p.evidenceByID.reserve(model.evidence.size());
    for (const auto& e : model.evidence) p.evidenceByID.emplace(e.id, &e);
    p.entityByID.reserve(model.entities.size());
    for (const auto& e : model.entities) p.entityByID.emplace(e.id, &e);

    for (const auto& entity : model.entities) {
        if (entity.type == PersonalEntityType::selfEntity) continue;
        std::vector<std::string> terms;
        // A name under two characters would match nearly every turn.
        const auto consider = [&](const std::string& term) {
            if (text::characterCount(term) >= 2) terms.push_back(term);
        };
        consider(entity.canonicalName);
        for (const auto& alias : entity.aliases) consider(alias);
        if (terms.empty()) continue;
        Prepared::Name name{&entity, terms, {}, nullptr};
        for (const auto& term : terms) name.foldedTerms.push_back(text::caseFolded(term));
        p.names.push_back(std::move(name));
    }

    p.beliefs.reserve(model.beliefs.size());
    for (const auto& b : model.beliefs) {
        std::string keywordText = b.predicate + " " + b.claim + " ";
        for (std::size_t i = 0; i < b.contextTags.size(); ++i) keywordText += (i ? " " : "") + b.contextTags[i];
        std::uint32_t kinds = 0;
        for (const auto& id : b.evidenceForIDs) {
            if (const auto it = p.evidenceByID.find(id); it != p.evidenceByID.end()) kinds |= kindBit(it->second->sourceKind);
        }
        p.beliefs.push_back({p.keywordIDs(keywordText), kinds});
    }
    for (const auto& e : model.episodes) p.episodes.push_back({p.keywordIDs(e.title + " " + e.summary), 0});
    for (const auto& e : model.events) {
        p.events.push_back({p.keywordIDs(e.title + " " + e.summary + " " + std::string(rawValue(e.type))), 0});
    }
}

PersonalWorldContextIndex::~PersonalWorldContextIndex() = default;

const PersonalWorldModel& PersonalWorldContextIndex::model() const { return *prepared_->model; }

std::vector<const PersonalEntity*> PersonalWorldContextIndex::entitiesMentioned(std::string_view text) const {
    const std::string folded = text::caseFolded(text);
    std::vector<const PersonalEntity*> found;
    for (const auto& name : prepared_->names) {
        // A name whose folded form is absent cannot match case-insensitively; only candidates
        // run the whole-word pattern.
        const bool candidate = std::any_of(name.foldedTerms.begin(), name.foldedTerms.end(),
                                           [&](const auto& term) { return folded.find(term) != std::string::npos; });
        if (!candidate) continue;
        std::lock_guard lock(prepared_->matcherLock);
        if (!name.pattern) name.pattern = std::make_unique<text::WholeWordMatcher>(name.terms);
        if (name.pattern->matches(text)) found.push_back(name.entity);
    }
    return found;
}

}  // namespace velmora::worldmodel
