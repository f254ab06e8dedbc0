// The people screen's state in the controller: the debounced projection on a worker, stale
// results dropped, the selection, and the people as the views read them.
#include "people_test_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace velmora::app::test {
namespace {

using relationships::RelationshipRole;

TEST_F(PeopleTest, ShownScreenProjectsOnceAfterTheDebounce) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ana", {}, 1, {}, RelationshipRole::friend_));
    EXPECT_EQ(people().peopleArea(), "loading");  // nothing projected before the screen shows
    EXPECT_TRUE(people().isPreparingProjection());

    people().setScreenShown(true);
    EXPECT_EQ(people().peopleArea(), "loading");
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    EXPECT_EQ(people().peopleArea(), "directory");
    ASSERT_EQ(people().projectedPeople().size(), 1u);
    EXPECT_EQ(people().projectedPeople()[0].name, "Ana");
    EXPECT_EQ(people().selectedPersonID().toStdString(), people().projectedPeople()[0].id);
    const auto directory = people().directoryVariant();
    ASSERT_EQ(directory.size(), 1);
    EXPECT_EQ(directory[0].toMap()["title"], "Friends");
    EXPECT_EQ(directory[0].toMap()["count"], 1);
    EXPECT_EQ(people().heroButtonTitle(), "Choose what Tolva can use");

    // A burst of changes gives one refresh, 90 ms after the last; the people stay shown meanwhile.
    QSignalSpy projected(&people(), &PeopleFacet::projectionChanged);
    QSignalSpy preparing(&people(), &PeopleFacet::preparingChanged);
    ASSERT_TRUE(people().saveRelationshipPerson("Bea", {}, 2, {}, RelationshipRole::family));
    ASSERT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt));
    EXPECT_TRUE(people().isPreparingProjection());
    EXPECT_EQ(people().peopleArea(), "directory");
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    EXPECT_EQ(people().projectedPeople().size(), 3u);
    // One applied projection; preparing went up once and came down with it.
    EXPECT_EQ(projected.count(), 1);
    EXPECT_EQ(preparing.count(), 2);
    EXPECT_EQ(people().projectedPeople()[0].name, "Cy");  // newest change first
}

TEST_F(PeopleTest, AHiddenScreenDropsItsPendingRefreshAndALateResult) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ana", {}, 1, {}, std::nullopt));
    people().setScreenShown(true);
    people().setScreenShown(false);
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 300; });
    EXPECT_TRUE(people().projectedPeople().empty());
    EXPECT_TRUE(people().isPreparingProjection());

    // A direct refresh started, then a scheduled one: only the newer result is applied.
    people().setScreenShown(true);
    people().refreshProjection();
    ASSERT_TRUE(people().saveRelationshipPerson("Bea", {}, 2, {}, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    EXPECT_EQ(people().projectedPeople().size(), 2u);
}

TEST_F(PeopleTest, SelectionIsKeptAcrossRefreshesAndFallsBackToTheFirstPerson) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ana", {}, 1, {}, std::nullopt));
    ASSERT_TRUE(people().saveRelationshipPerson("Bea", {}, 2, {}, std::nullopt));
    people().setScreenShown(true);
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    const auto ana = people().projectedPeople()[1].id;
    EXPECT_EQ(people().selectedPersonVariant()["name"], "Bea");

    people().selectPerson(QString::fromStdString(ana));
    EXPECT_EQ(people().selectedPersonVariant()["name"], "Ana");
    EXPECT_EQ(people().selectedPersonVariant()["id"], people().peopleVariant()[1].toMap()["id"]);
    ASSERT_TRUE(people().saveRelationshipPerson("Cy", {}, 3, {}, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    EXPECT_EQ(people().selectedPersonID().toStdString(), ana);  // still there, at another place

    people().removeRelationshipPerson(ana);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    EXPECT_EQ(people().selectedPersonVariant()["name"], "Cy");
    // An id nobody has: the first person stands in until the next projection.
    people().selectPerson("nobody");
    EXPECT_EQ(people().selectedPersonVariant()["name"], "Cy");
}

TEST_F(PeopleTest, ThePeopleAsTheViewsReadThem) {
    open();
    ASSERT_TRUE(people().saveRelationshipPerson("Ana María", {}, 1, {}, RelationshipRole::currentRomantic));
    people().setScreenShown(true);
    ASSERT_TRUE(waitUntil([&] { return !people().isPreparingProjection(); }));
    const auto ana = people().peopleVariant()[0].toMap();
    EXPECT_EQ(ana["initials"], "AM");
    EXPECT_EQ(ana["roleLabel"], "Romantic");
    EXPECT_EQ(ana["nodeCaption"], "romantic");
    EXPECT_EQ(ana["portrait"], "");  // no account picture, photo or contact picture
    EXPECT_TRUE(ana["isConfirmed"].toBool());
    EXPECT_EQ(people().canvasPeopleVariant().size(), 1);
    EXPECT_EQ(people().canvasCaption(), "Your constellation begins with one person");

    people().setShowingMessagesSource(true);
    EXPECT_TRUE(people().isShowingMessagesSource());
}

}  // namespace
}  // namespace velmora::app::test
