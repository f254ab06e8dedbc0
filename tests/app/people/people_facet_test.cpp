// The controller's people operations over real encrypted files.
#include "people_test_fixture.h"

#include <QCoroTimer>
#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <filesystem>

#include "app/worker.h"
#include "app/chat/people_context.h"
#include "platform/linux_wording.h"
#include "worldmodel/personal_world_model_adapter.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using relationships::RelationshipPerson;
using relationships::RelationshipReplayInsightKind;
using relationships::RelationshipRole;
using relationships::test::draftFor;

TEST_F(PeopleTest, SavingLookingUpAndConfirmingRoles) {
    open();
    EXPECT_FALSE(people().saveRelationshipPerson(" J ", {}, 1, {}, std::nullopt));
    EXPECT_EQ(error(), "Add the name you use for this person before connecting them.");

    ASSERT_TRUE(people().saveRelationshipPerson("  Jo \n", {"jo", "Jojo", "JOJO"}, 1, {" img-1 ", "img-1"}, std::nullopt))
        << error();
    EXPECT_TRUE(c.model().errorMessage().isNull());
    const auto jo = *people().relationshipPerson(1);
    EXPECT_EQ(jo.name, "Jo");
    EXPECT_EQ(jo.aliases, std::vector<std::string>{"Jojo"});
    EXPECT_EQ(jo.photoAssetIdentifiers, std::vector<std::string>{"img-1"});
    EXPECT_EQ(jo.relationshipRole, RelationshipRole::unconfirmed);
    EXPECT_FALSE(jo.relationshipRoleConfirmedAt);
    settle();
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(people().peopleValue()));
    EXPECT_EQ(c.model().relationshipPeople().size(), 1);
    EXPECT_FALSE(people().relationshipPerson(2));

    // The saved person reaches the world model and the conversation's people context.
    const auto& world = c.facet().privateState().personalWorldModel;
    ASSERT_TRUE(world);
    EXPECT_TRUE(std::any_of(world->entities.begin(), world->entities.end(), [&](const auto& e) {
        return e.id == worldmodel::PersonalWorldModelAdapter::personEntityID(jo.id);
    }));
    const std::vector<records::ChatBubble> history;
    const std::vector<storage::LocalConversationSession> sessions;
    const auto documents = c.chat().peopleContextSource()->peopleDocuments({"Dinner with Jojo?", "", history, sessions, nullptr});
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].id, "relationship-person-context-" + jo.id);

    ASSERT_TRUE(people().updateRelationshipPersonRole(jo.id, RelationshipRole::friend_));
    const auto confirmed = *people().relationshipPerson(1)->relationshipRoleConfirmedAt;
    ASSERT_TRUE(people().updateRelationshipPersonRole(jo.id, RelationshipRole::friend_));
    EXPECT_EQ(people().relationshipPerson(1)->relationshipRoleConfirmedAt, confirmed);
    // Saving again with no role keeps role, id and creation time and replaces the photos.
    ASSERT_TRUE(people().saveRelationshipPerson("Jo", {}, 1, {}, std::nullopt));
    EXPECT_EQ(people().relationshipPerson(1)->relationshipRole, RelationshipRole::friend_);
    EXPECT_EQ(people().relationshipPerson(1)->id, jo.id);
    EXPECT_TRUE(people().relationshipPerson(1)->photoAssetIdentifiers.empty());
    EXPECT_FALSE(people().updateRelationshipPersonRole("nobody", RelationshipRole::family));
    EXPECT_EQ(error(), "Tolva could not find that saved person.");

    EXPECT_FALSE(people().saveRelationshipPerson("Sam", {"JO"}, 2, {}, std::nullopt));
    EXPECT_EQ(error(), "That name or alias is already linked to Jo. Use a distinct name so Tolva does not merge two people.");
    EXPECT_EQ(people().peopleValue().size(), 1u);

    // The views' form of the same operations.
    EXPECT_FALSE(people().updateRole(toQString(jo.id), "bestie"));
    EXPECT_EQ(error(), "Choose one of the listed relationship roles.");
    ASSERT_TRUE(people().savePerson("Sam", {"Sammy"}, 2, {}, "coworker"));
    EXPECT_EQ(people().personForConversation(2).toMap().value("relationshipRole").toString(), "coworker");
}

TEST_F(PeopleTest, InPlaceEditsKeepTheLimits) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt));
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt));
    const auto ann = people().relationshipPerson(1)->id;
    const auto ben = people().relationshipPerson(2)->id;
    settle();
    const auto stored = peopleStore().load(owner());

    c.model().setErrorMessage("earlier");
    EXPECT_FALSE(people().updatePersonKeepsakes("nobody", [](RelationshipPerson&) {}));
    EXPECT_EQ(error(), "earlier");  // untouched

    auto fill = [](std::size_t count) {
        return [count](RelationshipPerson& p) {
            p.keepsakes.clear();
            for (std::size_t i = 0; i < count; ++i) p.keepsakes.push_back({"k" + std::to_string(i), "text", "note", {}});
        };
    };
    EXPECT_FALSE(people().updatePersonKeepsakes(ann, fill(25)));
    EXPECT_EQ(error(), "This scrapbook holds 24 keepsakes. Remove one before saving another.");
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(stored));
    EXPECT_TRUE(people().updatePersonKeepsakes(ann, fill(24)));
    settle();
    EXPECT_EQ(ids(peopleStore().load(owner())).size(), 2u);

    EXPECT_TRUE(people().linkVelmoraProfile(toQString(ann), "user-9"));
    EXPECT_FALSE(people().linkVelmoraProfile(toQString(ben), "user-9"));
    EXPECT_EQ(error(), "That Velmora profile is already connected to another person. Unlink it there first.");
    EXPECT_TRUE(people().unlinkVelmoraProfile(toQString(ann)));
    EXPECT_TRUE(people().linkVelmoraProfile(toQString(ben), "user-9"));
    EXPECT_TRUE(people().relationshipPerson(2)->prefersVelmoraPhoto);
    EXPECT_TRUE(people().togglePrefersVelmoraPhoto(toQString(ben)));
    EXPECT_FALSE(people().relationshipPerson(2)->prefersVelmoraPhoto);
}

TEST_F(PeopleTest, ReplayInsightsRemovalAndClearing) {
    open();
    EXPECT_EQ(people().relationshipReplaySummary().toStdString(),
              "No people or Messages insights saved. Raw message text is never retained in the vault.");
    EXPECT_FALSE(people().saveRelationshipReplay(draftFor(1, {RelationshipReplayInsightKind::care}), {}, "Ann", {},
                                                 std::nullopt, std::nullopt));
    EXPECT_EQ(error(), "Choose at least one insight before saving it to Tolva.");
    EXPECT_TRUE(people().peopleValue().empty());

    ASSERT_TRUE(people().saveRelationshipReplay(
        draftFor(1, {RelationshipReplayInsightKind::care, RelationshipReplayInsightKind::play}), {"care", "play"}, "Ann",
        {}, std::nullopt, RelationshipRole::friend_))
        << error();
    const auto ann = people().relationshipPerson(1)->id;
    ASSERT_EQ(people().saveRelationshipPeopleMap({}), std::nullopt);
    EXPECT_EQ(error(), "Choose at least one person for Tolva to remember.");
    relationships::RelationshipPeopleMapCandidate ben;
    ben.draft = draftFor(2, {RelationshipReplayInsightKind::depth});
    ben.name = "Ben";
    ben.selectedInsightIDs = {"depth"};
    ASSERT_EQ(people().saveRelationshipPeopleMap({ben}), 1) << error();
    settle();

    ASSERT_TRUE(publishedVault());
    EXPECT_EQ(vaultStore().load(owner()), publishedVault());
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(people().peopleValue()));
    EXPECT_TRUE(people().hasRelationshipReplay());
    EXPECT_EQ(people().relationshipReplaySummary().toStdString(), "2 saved people \u2022 3 approved insights");
    EXPECT_EQ(people().relationshipReplaySource()->title, "Rorevo Dovezuzoreriv");

    // Removing Ann takes her two documents with her; the source's summary is rewritten.
    people().removeRelationshipPerson("nobody");
    EXPECT_TRUE(c.model().errorMessage().isNull());
    people().removeRelationshipPerson(ann);
    settle();
    EXPECT_EQ(names(), std::vector<std::string>{"Ben"});
    EXPECT_EQ(people().relationshipReplaySource()->documentCount, 1);
    EXPECT_EQ(people().relationshipReplaySource()->summary, "1 saved person \u2022 1 approved relationship insight.");
    EXPECT_EQ(vaultStore().load(owner()), publishedVault());
    EXPECT_EQ(peopleStore().load(owner()).size(), 1u);

    people().clearRelationshipReplay();
    settle();
    EXPECT_TRUE(people().peopleValue().empty());
    EXPECT_FALSE(people().relationshipReplaySource());
    EXPECT_FALSE(fs::exists(peopleStore().encryptedPeopleURL(owner())));
    EXPECT_EQ(vaultStore().load(owner()), publishedVault());
    EXPECT_TRUE(c.model().errorMessage().isNull());
}

TEST_F(PeopleTest, RemovalPublishesTheVaultFirstAndEveryChangeRecountsStorage) {
    open();
    // Counted as they start: a recount can end before the writes have settled.
    int started = 0;
    QObject::connect(&c.model(), &AppModel::isRefreshingLocalStorageReportChanged, [&] {
        if (c.model().isRefreshingLocalStorageReport()) ++started;
    });
    const auto recounts = [&] {
        settle();
        waitUntil([&] { return !c.model().isRefreshingLocalStorageReport(); });
        return std::exchange(started, 0) > 0;
    };
    recounts();
    ASSERT_TRUE(people().saveRelationshipReplay(draftFor(1, {RelationshipReplayInsightKind::care}), {"care"}, "Ann", {},
                                                std::nullopt, std::nullopt))
        << error();
    EXPECT_TRUE(recounts()) << "replay save";
    const auto ann = people().relationshipPerson(1)->id;
    ASSERT_TRUE(people().updatePersonKeepsakes(ann, [](auto& person) { person.keepsakes.push_back({"k1", "text", "note", {}}); }));
    EXPECT_TRUE(recounts()) << "in-place change";

    std::vector<std::string> order;
    QObject::connect(&c.model(), &AppModel::localDataVaultChanged, [&] { order.push_back("vault"); });
    QObject::connect(&c.model(), &AppModel::relationshipPeopleChanged, [&] { order.push_back("people"); });
    people().removeRelationshipPerson(ann);
    settle();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "vault");
    EXPECT_NE(std::find(order.begin(), order.end(), "people"), order.end());
    EXPECT_TRUE(recounts()) << "removal";
    people().clearRelationshipReplay();
    EXPECT_TRUE(recounts()) << "clearing";
}

TEST_F(PeopleTest, AFailedVaultWriteLeavesPeopleFileAndPublishedStateAsTheyWere) {
    open();
    ASSERT_TRUE(people().saveRelationshipReplay(draftFor(1, {RelationshipReplayInsightKind::care}), {"care"}, "Ann", {},
                                                std::nullopt, std::nullopt));
    settle();
    const auto peopleBefore = people().peopleValue();
    const auto vaultBefore = publishedVault();
    const auto publishedBefore = c.model().relationshipPeople();

    // The vault file's place is taken by a folder, so the vault write fails after the
    // people file was written.
    const auto vaultFile = vaultStore().encryptedVaultURL(owner());
    fs::remove(vaultFile);
    fs::create_directories(vaultFile / "blocker");
    // Shown at once, taken back when the write fails.
    EXPECT_TRUE(people().saveRelationshipReplay(draftFor(2, {RelationshipReplayInsightKind::play}), {"play"}, "Ben", {},
                                                std::nullopt, std::nullopt));
    EXPECT_EQ(names().size(), 2u);
    settle();
    EXPECT_FALSE(error().empty());
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(peopleBefore));
    EXPECT_EQ(people().peopleValue(), peopleBefore);
    EXPECT_EQ(c.model().relationshipPeople(), publishedBefore);
    EXPECT_EQ(publishedVault(), vaultBefore);

    // Removal and people maps roll back the same way.
    people().removeRelationshipPerson(peopleBefore[0].id);
    settle();
    EXPECT_FALSE(error().empty());
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(peopleBefore));
    EXPECT_EQ(people().peopleValue(), peopleBefore);

    fs::remove_all(vaultFile);
    ASSERT_TRUE(people().saveRelationshipReplay(draftFor(2, {RelationshipReplayInsightKind::play}), {"play"}, "Ben", {},
                                                std::nullopt, std::nullopt))
        << error();
    settle();
    EXPECT_TRUE(error().empty());
    EXPECT_EQ(names().size(), 2u);
}

// The file keeps its own order (the newest change first); the published list the order of the change.
std::vector<std::string> sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(PeopleTest, QuickSavesLandInTheOrderAskedAndTheLastWins) {
    open();
    // Nothing waits for a write before the next change is asked for.
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt)) << error();
    ASSERT_TRUE(people().saveRelationshipReplay(draftFor(2, {RelationshipReplayInsightKind::care}), {"care"}, "Ben", {},
                                                std::nullopt, std::nullopt))
        << error();
    const auto ann = people().relationshipPerson(1)->id;
    const auto ben = people().relationshipPerson(2)->id;
    ASSERT_TRUE(people().updateRelationshipPersonRole(ann, RelationshipRole::family));
    ASSERT_TRUE(people().updateRelationshipPersonRole(ann, RelationshipRole::friend_));
    ASSERT_TRUE(people().updatePersonKeepsakes(ben, [](auto& p) { p.keepsakes.push_back({"k1", "text", "note", {}}); }));
    EXPECT_EQ(people().relationshipPerson(1)->relationshipRole, RelationshipRole::friend_) << "shown at once";
    settle();
    EXPECT_TRUE(error().empty()) << error();
    const auto stored = peopleStore().load(owner());
    EXPECT_EQ(sorted(ids(stored)), sorted(ids(people().peopleValue())));
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& person : stored) {
        if (person.id == ann) {
            EXPECT_EQ(person.relationshipRole, RelationshipRole::friend_);
        }
        if (person.id == ben) {
            EXPECT_EQ(person.keepsakes.size(), 1u);
        }
    }
    ASSERT_TRUE(people().relationshipReplaySource());
    EXPECT_EQ(vaultStore().load(owner()), publishedVault());

    // A removal shown when written, then a save asked for meanwhile, which builds on it.
    people().removeRelationshipPerson(ben);
    ASSERT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt)) << error();
    settle();
    EXPECT_TRUE(error().empty()) << error();
    auto shown = names();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Ann", "Cy"}));
    EXPECT_EQ(sorted(ids(peopleStore().load(owner()))), sorted(ids(people().peopleValue())));
    EXPECT_EQ(vaultStore().load(owner()), publishedVault());
    EXPECT_FALSE(people().relationshipReplaySource()) << "Ben's insight left with him";
}

TEST_F(PeopleTest, AFailedWriteShowsWhatTheFilesHoldAndTheChangesQueuedAfterItFailWhileItCannotBeWritten) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt));
    settle();
    // The workspace's own read of the files has ended before the file is taken away.
    ASSERT_TRUE(waitUntil([&] { return !c.facet().isReadingVault(); }));
    const auto before = people().peopleValue();
    const auto ann = before.front().id;

    // The people file's place is taken by a folder: the next write fails.
    const auto peopleFile = peopleStore().encryptedPeopleURL(owner());
    const auto kept = platform::readFile(peopleFile);
    fs::remove(peopleFile);
    fs::create_directories(peopleFile / "blocker");
    ASSERT_TRUE(people().updatePersonKeepsakes(ann, [](auto& p) { p.keepsakes.push_back({"k1", "text", "note", {}}); }));
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt));
    EXPECT_EQ(names().size(), 2u) << "shown at once";
    settle();
    // Ben's save was made again on the stored list; the file could not be read for it either.
    EXPECT_FALSE(error().empty());
    EXPECT_EQ(people().peopleValue(), before);
    EXPECT_EQ(c.model().relationshipPeople().size(), 1);

    fs::remove_all(peopleFile);
    platform::writeFileAtomically(peopleFile, kept);
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt));
    settle();
    EXPECT_TRUE(error().empty()) << error();
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(people().peopleValue()));
    EXPECT_EQ(names().size(), 2u);
}

// A write fails with changes queued behind it: each is made again on the list the files hold and
// stored, and one that built on the failed change is reported to whoever asked, never dropped.
TEST_F(PeopleTest, ChangesQueuedBehindAFailedWriteAreMadeOnTheStoredListOrReported) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt));
    settle();
    const auto ann = people().relationshipPerson(1)->id;
    // The vault cannot be written: Ben's replay fails; the people-only changes after it can land.
    const auto vaultFile = vaultStore().encryptedVaultURL(owner());
    fs::remove(vaultFile);
    fs::create_directories(vaultFile / "blocker");
    std::vector<std::string> heard;
    const auto hear = [&heard](std::string name) {
        return [&heard, name](const std::optional<QString>& failure) {
            heard.push_back(name + (failure ? ": " + failure->toStdString() : ": stored"));
        };
    };
    ASSERT_TRUE(people().saveRelationshipReplay(draftFor(2, {RelationshipReplayInsightKind::play}), {"play"}, "Ben", {},
                                                std::nullopt, std::nullopt, hear("Ben")));
    const auto ben = people().relationshipPerson(2)->id;
    ASSERT_TRUE(people().updatePersonKeepsakes(ben, [](auto& p) { p.keepsakes.push_back({"k2", "Ben's", "note", {}}); },
                                               hear("Ben's keepsake")));
    ASSERT_TRUE(people().updateRelationshipPersonRole(ann, RelationshipRole::family, hear("Ann's role")));
    ASSERT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt, hear("Cy")));
    settle();

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].rfind("Ben: ", 0), 0u);
    EXPECT_NE(heard[0], "Ben: stored");
    EXPECT_EQ(heard[1], "Ben's keepsake: " + heard[0].substr(5)) << "Ben was never stored";
    EXPECT_EQ(heard[2], "Ann's role: stored");
    EXPECT_EQ(heard[3], "Cy: stored");
    const auto stored = peopleStore().load(owner());
    EXPECT_EQ(sorted(ids(stored)), sorted(ids(people().peopleValue())));
    auto names = this->names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Cy"}));
    EXPECT_EQ(people().relationshipPerson(1)->relationshipRole, RelationshipRole::family);
    for (const auto& person : stored) {
        if (person.id == ann) {
            EXPECT_EQ(person.relationshipRole, RelationshipRole::family);
        }
    }
    EXPECT_FALSE(error().empty()) << "the failure is said";
}

TEST_F(PeopleTest, UnreadableFilesAreNeverOverwritten) {
    open();
    const auto peopleFile = peopleStore().encryptedPeopleURL(owner());
    // Damaged while the workspace is locked: the reload cannot read it and says so.
    c.facet().lockPrivateWorkspace();
    platform::createPrivateDirectories(peopleFile.parent_path());
    platform::writeFileAtomically(peopleFile, "damaged");
    runTask(c.facet().reloadPrivateWorkspaceAfterUnlock());
    EXPECT_FALSE(c.model().privateMemoryAccessNotice().isNull());
    // Each change reads the file first on the writer; the read fails and says so.
    people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt);
    settle();
    EXPECT_FALSE(error().empty());
    c.model().setErrorMessage(QString());
    people().saveRelationshipReplay(draftFor(1, {RelationshipReplayInsightKind::care}), {"care"}, "Ann", {},
                                    std::nullopt, std::nullopt);
    settle();
    EXPECT_FALSE(error().empty());
    EXPECT_EQ(platform::readFile(peopleFile), "damaged");
    EXPECT_TRUE(people().peopleValue().empty());

    // Clearing is the way out: it deletes the damaged file.
    people().clearRelationshipReplay();
    settle();
    EXPECT_FALSE(fs::exists(peopleFile));

    // An unreadable vault is not replaced by a save that changes it; the people file stays.
    const auto vaultFile = vaultStore().encryptedVaultURL(owner());
    platform::writeFileAtomically(vaultFile, "damaged vault");
    c.facet().publishVault(std::nullopt);
    EXPECT_TRUE(people().saveRelationshipReplay(draftFor(1, {RelationshipReplayInsightKind::care}), {"care"}, "Ann", {},
                                                std::nullopt, std::nullopt));
    settle();
    EXPECT_EQ(error(), relationships::UnreadableVaultError().what());
    EXPECT_TRUE(people().peopleValue().empty());
    EXPECT_EQ(platform::readFile(vaultFile), "damaged vault");
    EXPECT_FALSE(fs::exists(peopleFile));
    // Saving a person alone does not touch the vault.
    EXPECT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt)) << error();
    settle();
    EXPECT_TRUE(error().empty());
    EXPECT_TRUE(fs::exists(peopleFile));
}

TEST_F(PeopleTest, AGuestWorkspaceReadsItsPeopleBeforeWritingThem) {
    open(false);
    const auto guest = owner();
    peopleStore().save({relationships::test::person("p-1", "Ann")}, guest);
    // The guest workspace loads no people; the first write reads them first.
    EXPECT_TRUE(people().peopleValue().empty());
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt)) << error();
    settle();
    EXPECT_EQ(peopleStore().load(guest).size(), 2u);
}

TEST_F(PeopleTest, ChangesAskedBeforeTheOwnersPeopleAreReadWaitForThem) {
    open(false);
    const auto guest = owner();
    peopleStore().save({relationships::test::person("p-1", "Ann")}, guest);
    // A role for a person only the file knows yet, then a save and a removal: read on the
    // writer, not here, and made in the order asked.
    EXPECT_TRUE(people().updateRelationshipPersonRole("p-1", RelationshipRole::family));
    EXPECT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt));
    EXPECT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt));
    people().removeRelationshipPerson("p-1");
    EXPECT_TRUE(people().isSaving());
    EXPECT_TRUE(people().peopleValue().empty());
    settle();
    EXPECT_TRUE(error().empty()) << error();
    auto saved = names();
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"Ben", "Cy"}));
    EXPECT_EQ(ids(peopleStore().load(guest)), ids(people().peopleValue()));
    EXPECT_EQ(shownIDs(), ids(people().peopleValue()));
}

// The workspace's own read of the people file, begun before a change asked while it ran, ends
// after that change: what it read is older and neither hides the change nor lets a later save drop it.
TEST_F(PeopleTest, AWorkspaceReadBegunBeforeAChangeDoesNotUndoIt) {
    open();
    const auto signedIn = owner();
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt)) << error();
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt)) << error();
    c.facet().hooks().applyRelationshipPeople(signedIn, {});
    EXPECT_TRUE(people().isSaving());
    ASSERT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt)) << error();
    settle();
    auto shown = names();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Ann", "Ben", "Cy"}));
    EXPECT_EQ(ids(peopleStore().load(signedIn)), ids(people().peopleValue()));
    EXPECT_EQ(shownIDs(), ids(people().peopleValue()));
}

TEST_F(PeopleTest, ALockWhileTheOwnersPeopleAreReadDropsTheChangesWaitingForThem) {
    open(false);
    const auto guest = owner();
    peopleStore().save({relationships::test::person("p-1", "Ann")}, guest);
    people().saveRelationshipPerson("Dee", {}, 4, {}, std::nullopt);
    c.facet().lockPrivateWorkspace();
    EXPECT_FALSE(people().isSaving());
    // Time for the read, and a write it would have let through, to end.
    runTask(QCoro::sleepFor(std::chrono::milliseconds(200)));
    EXPECT_TRUE(people().peopleValue().empty());
    EXPECT_EQ(ids(peopleStore().load(guest)), ids({relationships::test::person("p-1", "Ann")}));
}

// The views' list is built on a worker after every change: the one shown at last is the latest
// people's, and a list still being built when the workspace locks never shows them again.
TEST_F(PeopleTest, TheShownListFollowsTheLatestPeople) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt));
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt));
    settle();
    EXPECT_EQ(shownIDs(), ids(people().peopleValue()));

    // A removal, then at once changes built on it: all of them land, in the file and on view.
    people().removeRelationshipPerson(people().relationshipPerson(1)->id);
    ASSERT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt));
    ASSERT_TRUE(people().updateRelationshipPersonRole(people().relationshipPerson(2)->id, RelationshipRole::family));
    settle();
    auto shown = names();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Ben", "Cy"}));
    EXPECT_EQ(people().relationshipPerson(2)->relationshipRole, RelationshipRole::family);
    EXPECT_EQ(ids(peopleStore().load(owner())), ids(people().peopleValue()));
    EXPECT_EQ(shownIDs(), ids(people().peopleValue()));

    ASSERT_TRUE(people().saveRelationshipPerson("Dee", {}, 4, {}, std::nullopt));
    c.facet().lockPrivateWorkspace();
    // Every build begun has ended and been delivered.
    velmora::app::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.model().relationshipPeople().isEmpty());
    EXPECT_FALSE(people().isPublishing());
}

// World-model refreshes asked while one runs share one refresh after it, which reads what each
// of them asked for; each merged and saved the whole model before, and again on every publication.
TEST_F(PeopleTest, WorldModelRefreshesAskedWhileOneRunsShareOneAfterIt) {
    open();
    auto& workspace = c.facet();
    const auto before = workspace.worldModelRevision();
    int answered = 0;
    int published = 0;
    const auto ask = [&] {
        QCoro::connect(workspace.refreshWorldModelFromPublished(owner(), [] { return true; }), &workspace,
                       [&](bool done) {
                           ++answered;
                           published += done;
                       });
    };
    ask();
    ASSERT_TRUE(people().saveRelationshipPerson("Ben", {}, 2, {}, std::nullopt)) << error();
    for (int i = 0; i < 4; ++i) ask();
    while (answered < 5) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    settle();
    EXPECT_EQ(published, 5);
    // The first, one for the four asked behind it, and perhaps one for the save's own.
    EXPECT_LE(workspace.worldModelRevision() - before, 3u);
    const auto& world = workspace.privateState().personalWorldModel;
    ASSERT_TRUE(world);
    const auto ben = worldmodel::PersonalWorldModelAdapter::personEntityID(people().relationshipPerson(2)->id);
    EXPECT_TRUE(std::any_of(world->entities.begin(), world->entities.end(), [&](const auto& e) { return e.id == ben; }));
}

TEST_F(PeopleTest, LockingDropsPeopleAndTheirContext) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {}, std::nullopt));
    settle();
    c.facet().lockPrivateWorkspace();
    EXPECT_TRUE(people().peopleValue().empty());
    EXPECT_TRUE(c.model().relationshipPeople().isEmpty());
    const std::vector<records::ChatBubble> history;
    const std::vector<storage::LocalConversationSession> sessions;
    EXPECT_TRUE(c.chat().peopleContextSource()->peopleDocuments({"Ann?", "", history, sessions, nullptr}).empty());
    runTask(c.facet().reloadPrivateWorkspaceAfterUnlock());
    EXPECT_EQ(names(), std::vector<std::string>{"Ann"});
}

}  // namespace
}  // namespace velmora::app::test
