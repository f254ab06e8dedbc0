#include <gtest/gtest.h>

#include "app/local_app_session.h"

namespace velmora::app {
namespace {

TEST(LocalAppSession, SafeStartOnlyForTheWholeArgument) {
    const struct {
        QStringList arguments;
        bool safe;
    } cases[] = {
        {{"velmora-local"}, false},
        {{"velmora-local", "--local-safe-start"}, true},
        {{"velmora-local", "--verbose", "--local-safe-start", "x"}, true},
        {{"velmora-local", "--local-safe-start=1"}, false},
        {{"velmora-local", "--LOCAL-SAFE-START"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(LocalAppSession::isSafeStart(c.arguments), c.safe);
    }
    // Safe start builds no workspace, so nothing stored is touched.
    const LocalAppSession session({"velmora-local", "--local-safe-start"}, {});
    EXPECT_EQ(session.workspace(), nullptr);
}

TEST(AppConfig, AccountServerAddress) {
    const std::string fallback = AppConfig::kDefaultVelmoraBaseURL;
    const struct {
        std::optional<std::string> configured;
        std::string expected;
    } cases[] = {
        {std::nullopt, fallback},
        {"  ", fallback},
        {"https://accounts.example.org\n", "https://accounts.example.org"},
        {"/just/a/path", fallback},
        {"http://accounts.example.org", fallback},  // tokens never travel in the clear
        {"not a url at all", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured.value_or("<none>"));
        EXPECT_EQ(AppConfig::velmoraBaseURL(c.configured), c.expected);
    }
}

}  // namespace
}  // namespace velmora::app
