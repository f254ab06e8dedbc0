#pragma once
#include <memory>
#include <vector>

#include "app/chat/people_context.h"
#include "relationships/relationship_person.h"

namespace velmora::app::people {

// The conversation's people context, answered from the owner's saved people: person
// context documents, the newest approved documents of each person named, then tentative
// names. It holds the list as it was when made: a turn reads it on a worker thread while
// the controller may already publish a newer one.
class RelationshipPeopleContext final : public chat::PeopleContextSource {
public:
    explicit RelationshipPeopleContext(std::shared_ptr<const std::vector<relationships::RelationshipPerson>> people)
        : people_(std::move(people)) {}

    std::vector<vault::LocalDataVaultDocument> peopleDocuments(const chat::PeopleContextRequest& request) const override;

private:
    const std::shared_ptr<const std::vector<relationships::RelationshipPerson>> people_;
};

}  // namespace velmora::app::people
