#pragma once
#include <string_view>
#include <vector>

#include "relationships/relationship_person.h"
#include "relationships/whole_word_pattern.h"

namespace velmora::relationships {

// A person's terms compiled once for the many texts of one call.
class PersonMatcher {
public:
    explicit PersonMatcher(const std::vector<std::string>& terms);
    explicit PersonMatcher(const RelationshipPerson& person) : PersonMatcher(person.terms()) {}

    bool matches(std::string_view text) const;
    const std::vector<WholeWordPattern>& patterns() const { return patterns_; }

private:
    std::vector<WholeWordPattern> patterns_;
};

}  // namespace velmora::relationships
