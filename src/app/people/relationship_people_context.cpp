#include "app/people/relationship_people_context.h"

#include "relationships/people_context.h"

namespace velmora::app::people {

std::vector<vault::LocalDataVaultDocument> RelationshipPeopleContext::peopleDocuments(
    const chat::PeopleContextRequest& request) const {
    const std::vector<vault::LocalDataVaultDocument> documents =
        request.vault ? request.vault->documents() : std::vector<vault::LocalDataVaultDocument>{};
    return relationships::peopleContextDocuments(request.content, request.recentUserContext, people_,
                                                 request.localSessions, request.history, documents,
                                                 records::currentDate());
}

}  // namespace velmora::app::people
