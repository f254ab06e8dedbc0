#pragma once
#include <string>
#include <vector>

#include "relationships/value_rules.h"

namespace velmora::relationships {

// Finds the people of the user's contact cards that the relationship-bearing documents of
// the vault mention by name.
class RelationshipConnectionDiscoveryBuilder {
public:
    // The 1200 newest evidence documents followed by the first 750 contact cards.
    static std::vector<vault::LocalDataVaultDocument> boundedProjectionDocuments(
        const std::vector<vault::LocalDataVaultDocument>& documents);
    // The same without copying the documents.
    static std::vector<const vault::LocalDataVaultDocument*> boundedProjectionDocuments(
        const std::vector<const vault::LocalDataVaultDocument*>& documents);
    // At most max(limit, 1) candidates in discovery order; contacts whose name matches an
    // identity term are left out.
    static std::vector<RelationshipConnectionDiscoveryCandidate> candidates(
        const std::vector<vault::LocalDataVaultDocument>& documents, const std::vector<std::string>& excludingIdentityTerms,
        int limit);
    static std::vector<RelationshipConnectionDiscoveryCandidate> candidates(
        const std::vector<const vault::LocalDataVaultDocument*>& documents,
        const std::vector<std::string>& excludingIdentityTerms, int limit);

    struct ParsedContact {
        std::string id;
        std::string name;
        std::vector<std::string> aliases;
        std::optional<std::string> firstName;
    };
    static ParsedContact parseContact(const vault::LocalDataVaultDocument& contact);
    // What counts as the user's words in a document: for chats with Tolva the title, the
    // user's lines and the tags; else the whole searchable text.
    static std::string identityEvidenceText(const vault::LocalDataVaultDocument& document);
    static RelationshipRoleSuggestion roleSuggestion(const std::vector<std::string>& names,
                                                     const std::vector<vault::LocalDataVaultDocument>& documents);
};

}  // namespace velmora::relationships
