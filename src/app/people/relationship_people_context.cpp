#include "app/people/relationship_people_context.h"

#include "relationships/people_context.h"

namespace velmora::app::people {

std::vector<vault::LocalDataVaultDocument> RelationshipPeopleContext::peopleDocuments(
    const chat::PeopleContextRequest& request) const {
    const auto now = records::currentDate();
    if (request.vaultIndex) {
        return relationships::peopleContextDocuments(request.content, request.recentUserContext, *people_,
                                                     request.localSessions, request.history, *request.vaultIndex, now);
    }
    static const vault::LocalDataVault noVault;
    const relationships::PeopleVaultIndex index(request.vault ? *request.vault : noVault);
    return relationships::peopleContextDocuments(request.content, request.recentUserContext, *people_,
                                                 request.localSessions, request.history, index, now);
}

}  // namespace velmora::app::people
