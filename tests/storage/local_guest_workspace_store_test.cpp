#include "storage/local_guest_workspace_store.h"

#include <gtest/gtest.h>

#include <regex>
#include <system_error>

#include "storage/protected_local_data_store.h"
#include "test_support/temp_folder.h"

namespace velmora::storage {
namespace {

struct GuestWorkspaceTest : ::testing::Test {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>(dir / "defaults.json");
    LocalGuestWorkspaceStore store{defaults};
};

TEST_F(GuestWorkspaceTest, FreshStateIsNotWrittenUntilSaved) {
    const auto first = store.load();
    const auto second = store.load();
    EXPECT_NE(first.currentOwner, second.currentOwner);
    EXPECT_TRUE(std::regex_match(first.currentOwner,
                                 std::regex("local-guest-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first.currentOwner;
    store.save(first);
    EXPECT_EQ(store.load(), first);
    EXPECT_EQ(defaults->data("local.guest-workspace.v1"),
              R"({"currentOwner":")" + first.currentOwner + R"(","claimedOwners":{}})");
}

TEST_F(GuestWorkspaceTest, ClaimsMoveTheCurrentGuestToTheAccount) {
    const auto initial = store.load();
    store.save(initial);
    EXPECT_TRUE(store.claimedOwnerKeys("account-a").empty());

    store.claim(initial.currentOwner, "account-a");
    const auto afterClaim = store.load();
    EXPECT_NE(afterClaim.currentOwner, initial.currentOwner);
    EXPECT_EQ(afterClaim.claimedOwners.at(ProtectedLocalDataStore::ownerComponent("account-a")),
              std::vector{initial.currentOwner});

    store.claim(initial.currentOwner, "account-a");  // already claimed: nothing changes
    EXPECT_EQ(store.load(), afterClaim);

    try {
        store.claim(initial.currentOwner, "account-b");
        ADD_FAILURE();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::permission_denied);
    }
    EXPECT_EQ(store.load(), afterClaim);

    store.claim(afterClaim.currentOwner, "account-a");
    EXPECT_EQ(store.claimedOwnerKeys("account-a"), (std::vector{initial.currentOwner, afterClaim.currentOwner}));
}

TEST_F(GuestWorkspaceTest, UnreadableStateFailsAndIsLeftAlone) {
    const std::vector<records::Json> stored = {
        R"({"currentOwner":"local-guest-X"})",
        R"({"currentOwner":"local-guest-X","claimedOwners":{"a":[1]}})",
        "not json",
        records::Json(42),
    };
    for (const auto& value : stored) {
        defaults->set("local.guest-workspace.v1", value);
        EXPECT_THROW(store.load(), records::DecodingError) << value;
        EXPECT_THROW(store.claim("local-guest-X", "a"), records::DecodingError);
        EXPECT_THROW(store.claimedOwnerKeys("a"), records::DecodingError);
        EXPECT_EQ(defaults->value("local.guest-workspace.v1"), value);
    }
}

}  // namespace
}  // namespace velmora::storage
