#pragma once
#include <string_view>
#include <vector>

#include "relationships/relationship_person.h"
#include "relationships/whole_word_pattern.h"
#include "vault/local_data_vault_document.h"

namespace velmora::relationships {

// A person's terms compiled once for the many texts of one call.
class PersonMatcher {
public:
    explicit PersonMatcher(const std::vector<std::string>& terms);
    explicit PersonMatcher(const RelationshipPerson& person) : PersonMatcher(person.terms()) {}

    bool matches(std::string_view text) const;
    // The same answer as matches(document.searchableText()), without joining the fields
    // when no term holds a space (a term without one cannot span two fields).
    bool matchesDocument(const vault::LocalDataVaultDocument& document) const;

private:
    std::vector<WholeWordPattern> patterns_;
    bool anyTermHasSpace_ = false;
};

}  // namespace velmora::relationships
