#include <gtest/gtest.h>

#include <QTest>
#include <mutex>
#include <set>

#include "app/people/account_portraits.h"

namespace velmora::app::test {
namespace {

using relationships::RelationshipPerson;
using relationships::image::RGBImage;

RelationshipPerson linked(const std::string& userID) {
    RelationshipPerson person;
    person.id = "person-" + userID;
    person.name = userID;
    person.velmoraUserID = userID;
    return person;
}

// Profiles and pictures from tables; records the order of requests.
struct FakeAccount {
    std::mutex mutex;
    std::vector<std::string> profileRequests;
    std::vector<std::string> pictureRequests;
    std::set<std::string> failing;       // profile request fails
    std::set<std::string> withoutPhoto;  // profile has no safe picture address

    AccountPortraits::ProfileReader profiles() {
        return [this](const std::string& id, std::stop_token) {
            const std::lock_guard lock(mutex);
            profileRequests.push_back(id);
            if (failing.count(id)) throw std::runtime_error("unavailable");
            records::VelmoraPersonProfile profile{id, id, {}};
            profile.profilePictures.push_back({withoutPhoto.count(id) ? "http://pictures.example/" + id : "https://pictures.example/" + id, 0});
            return profile;
        };
    }
    AccountPortraits::PictureLoader pictures() {
        return [this](const std::string& url, std::stop_token) -> std::optional<RGBImage> {
            const std::lock_guard lock(mutex);
            pictureRequests.push_back(url);
            return RGBImage{2, 2, std::vector<std::uint8_t>(12, 200)};
        };
    }
    std::vector<std::string> requested() {
        const std::lock_guard lock(mutex);
        return profileRequests;
    }
};

// Waits until the task has asked for this many profiles and published this many pictures.
bool settled(AccountPortraits& portraits, FakeAccount& account, std::size_t requests, int images) {
    return QTest::qWaitFor(
        [&] { return account.requested().size() == requests && portraits.images().size() == images; }, 10'000);
}

TEST(AccountPortraits, RevisionAndIDs) {
    const std::vector<RelationshipPerson> people = {linked("b"), RelationshipPerson{}, linked("a"), linked("b")};
    EXPECT_EQ(AccountPortraits::revision(std::string("owner"), people), "owner:a,b,b");
    EXPECT_EQ(AccountPortraits::revision(std::nullopt, {}), "signed-out:");
    EXPECT_EQ(AccountPortraits::portraitIDs(people), (std::vector<std::string>{"a", "b"}));
}

TEST(AccountPortraits, FetchesAtMost24InOrderSkippingFailures) {
    FakeAccount account;
    std::vector<RelationshipPerson> people;
    for (int i = 30; i-- > 0;) people.push_back(linked(QStringLiteral("u%1").arg(i, 2, 10, QChar('0')).toStdString()));
    account.failing = {"u03"};
    account.withoutPhoto = {"u05"};
    AccountPortraits portraits(account.profiles(), account.pictures());
    portraits.update(std::string("owner"), people);
    EXPECT_TRUE(account.requested().empty());  // nothing while the views are hidden

    portraits.setShown(true);
    ASSERT_TRUE(settled(portraits, account, 24, 22));
    std::vector<std::string> expected;
    for (int i = 0; i < 24; ++i) expected.push_back(QStringLiteral("u%1").arg(i, 2, 10, QChar('0')).toStdString());
    EXPECT_EQ(account.requested(), expected);
    EXPECT_EQ(account.pictureRequests.size(), 22u);  // not for the failed profile nor the unsafe address
    const auto images = portraits.images();
    EXPECT_EQ(images.size(), 22);
    EXPECT_FALSE(images.contains("u03"));
    EXPECT_FALSE(images.contains("u05"));
    EXPECT_TRUE(images.value("u00").toString().startsWith("data:image/jpeg;base64,"));

    // The same revision does not fetch again; hiding empties the pictures.
    portraits.update(std::string("owner"), people);
    EXPECT_EQ(account.requested().size(), 24u);
    portraits.setShown(false);
    EXPECT_TRUE(portraits.images().isEmpty());
}

TEST(AccountPortraits, ANewRevisionRestartsFromEmpty) {
    FakeAccount account;
    AccountPortraits portraits(account.profiles(), account.pictures());
    portraits.setShown(true);
    portraits.update(std::string("owner"), {linked("a")});
    ASSERT_TRUE(settled(portraits, account, 1, 1));
    EXPECT_EQ(portraits.images().keys(), QStringList{"a"});

    // "a" goes with the old revision; "c" is fetched once.
    portraits.update(std::string("owner"), {linked("c"), linked("c")});
    ASSERT_TRUE(settled(portraits, account, 2, 1));
    EXPECT_EQ(account.requested(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(portraits.images().keys(), QStringList{"c"});
}

}  // namespace
}  // namespace velmora::app::test
