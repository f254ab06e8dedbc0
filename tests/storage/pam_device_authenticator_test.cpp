#include "storage/pam_device_authenticator.h"

#include <gtest/gtest.h>

namespace velmora::storage {
namespace {

// Real PAM needs the user's password; only the paths that never reach it are checked here.
TEST(PamDeviceAuthenticator, KeepLockedAndMissingPromptNeverReachPam) {
    std::string askedWith;
    PamDeviceAuthenticator cancelled([&](std::string_view reason) -> std::optional<std::string> {
        askedWith = reason;
        return std::nullopt;
    });
    try {
        cancelled.authenticate("Unlock your private Tolva data");
        ADD_FAILURE();
    } catch (const LocalDeviceAuthenticationError& error) {
        EXPECT_STREQ(error.what(), "Authentication was cancelled.");
    }
    EXPECT_EQ(askedWith, "Unlock your private Tolva data");

    PamDeviceAuthenticator withoutPrompt(nullptr);
    EXPECT_FALSE(withoutPrompt.canAuthenticate());
    EXPECT_THROW(withoutPrompt.authenticate("x"), LocalDeviceAuthenticationError);
    PamDeviceAuthenticator unknownService([](std::string_view) { return std::optional<std::string>("pw"); },
                                          "velmora-no-such-service");
    EXPECT_FALSE(unknownService.canAuthenticate());
}

}  // namespace
}  // namespace velmora::storage
