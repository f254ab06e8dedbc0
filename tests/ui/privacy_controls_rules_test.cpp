// The privacy controls' texts: the app lock card's note follows whether the owner can be asked.
#include <gtest/gtest.h>

#include "profile/privacy_controls_rules.h"

namespace velmora::ui::profile::rules {
namespace {

TEST(PrivacyControlsRules, AppLockTextsSayWhatTheLockDoesOnThisComputer) {
    // The title names the login password, not another system's fingerprint sign-in.
    EXPECT_EQ(appLockTitle(), "Lock Tolva with your login password");
    EXPECT_EQ(appLockNote(true), "Protected files remain encrypted either way. This adds a presentation and in-memory "
                                 "lock for especially private workspaces.");
    EXPECT_EQ(appLockNote(false), "Device authentication is not available on this device, so the stronger app lock "
                                  "cannot be enabled yet.");
}

}  // namespace
}  // namespace velmora::ui::profile::rules
