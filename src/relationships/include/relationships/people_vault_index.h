#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault/local_data_vault.h"
#include "vault/local_data_vault_document.h"

namespace velmora::relationships {

class PersonMatcher;

// What the person context documents read of a vault, gathered once: the searchable texts
// other memory is quoted from (one buffer, so a name is looked for once per reply instead of
// once per document), the user's lines of conversation threads, and the approved documents
// of each person. A reply's people context then costs only the searches for the names it
// mentions. The documents are not copied: the vault (or list) must outlive the index.
class PeopleVaultIndex {
public:
    explicit PeopleVaultIndex(const std::vector<vault::LocalDataVaultDocument>& documents);
    explicit PeopleVaultIndex(const vault::LocalDataVault& vault);
    PeopleVaultIndex(const PeopleVaultIndex&) = delete;
    PeopleVaultIndex& operator=(const PeopleVaultIndex&) = delete;

    // The first `limit` documents, in vault order, other than relationship-replay and thread
    // documents, whose searchable text the person matches.
    std::vector<const vault::LocalDataVaultDocument*> referencesTo(const PersonMatcher& matcher, std::size_t limit) const;
    // Lines beginning "User:" of thread documents, in document and line order.
    const std::vector<std::string_view>& threadUserLines() const { return threadUserLines_; }
    // Relationship-replay documents carrying this exact tag, in vault order.
    std::vector<const vault::LocalDataVaultDocument*> replayDocumentsTagged(const std::string& tag) const;

private:
    void build();
    std::string_view textAt(std::size_t position) const;

    std::vector<const vault::LocalDataVaultDocument*> documents_;
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> indices_;
    std::vector<std::size_t> folding_;
    std::vector<std::string_view> threadUserLines_;
    std::unordered_map<std::string, std::vector<std::size_t>> replayByTag_;
};

}  // namespace velmora::relationships
