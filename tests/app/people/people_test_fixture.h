#pragma once
#include <gtest/gtest.h>

#include "../../relationships/relationship_fixtures.h"
#include "../chat/chat_test_fixture.h"
#include "app/json_variant.h"
#include "app/people/people_facet.h"
#include "platform/atomic_file.h"

namespace velmora::app::test {

// A signed-in (or guest) controller with its people facet and the files behind it.
class PeopleTest : public ::testing::Test {
protected:
    void open(bool signedIn = true) { c.open(signedIn, false); }

    PeopleFacet& people() const { return *c.model().people(); }
    // Writes end on a worker; the files and the vault are read after them.
    void settle() const { runTask(people().settlePeopleSaves()); }
    // The mention candidates are worked out on a worker when read: read, settle, read again.
    std::vector<relationships::RelationshipMentionCandidate> mentions() const {
        people().relationshipMentionCandidates();
        settle();
        return people().relationshipMentionCandidates();
    }
    // The ids of the views' list, as the file's ids() reads them.
    std::vector<std::string> shownIDs() const {
        std::vector<std::string> out;
        for (const auto& p : c.model().relationshipPeople()) {
            const auto person = p.toMap();
            out.push_back((person.value("id").toString() + ":" + person.value("name").toString()).toStdString());
        }
        return out;
    }
    std::string owner() const { return c.facet().sessionOwnerKeys().front(); }
    const relationships::RelationshipPeopleStore& peopleStore() const { return *c.services().relationshipPeopleStore; }
    const vault::LocalDataVaultStore& vaultStore() const { return *c.services().localDataVaultStore; }
    std::optional<vault::LocalDataVault> publishedVault() const { return std::optional<vault::LocalDataVault>(c.facet().privateState().localDataVault); }
    std::string error() const { return c.model().errorMessage().toStdString(); }
    // Ids in order: the people file keeps dates to the second, the published list finer.
    static std::vector<std::string> ids(const std::vector<relationships::RelationshipPerson>& people) {
        std::vector<std::string> out;
        for (const auto& p : people) out.push_back(p.id + ":" + p.name);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : people().peopleValue()) out.push_back(p.name);
        return out;
    }

    ChatHome c;
};

}  // namespace velmora::app::test
