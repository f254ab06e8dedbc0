#include <gtest/gtest.h>

#include "app/local_app_session.h"
#include "test_support/temp_folder.h"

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
    // Nor beside a copy that holds the data folder.
    const LocalAppSession beside({"velmora-local"}, {}, /*opensWorkspace=*/false);
    EXPECT_EQ(beside.workspace(), nullptr);
}

TEST(AppConfig, AccountServerAddress) {
    const std::string fallback = AppConfig::kDefaultVelmoraBaseURL;
    const struct {
        std::optional<std::string> configured;
        std::string expected;
    } cases[] = {
        {std::nullopt, fallback},
        {"", fallback},
        {"  ", fallback},
        {"https://accounts.example.org\n", "https://accounts.example.org"},
        {" \thttps://127.0.0.1:8443/api \n", "https://127.0.0.1:8443/api"},
        {"/just/a/path", fallback},
        {"accounts.example.org", fallback},         // no scheme
        {"https:///no-host", fallback},
        {"http://accounts.example.org", fallback},  // tokens never travel in the clear
        {"ftp://accounts.example.org", fallback},
        {"not a url at all", fallback},
        {"https://exa mple.org", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured.value_or("<none>"));
        EXPECT_EQ(AppConfig::velmoraBaseURL(c.configured), c.expected);
        // The deployment's value is read from the environment on every call, with the same rule.
        const velmora::test::ScopedEnvironment deployed("VELMORA_BASE_URL", c.configured ? c.configured->c_str() : nullptr);
        EXPECT_EQ(AppConfig::velmoraBaseURL(), c.expected);
    }
    EXPECT_EQ(AppConfig::velmoraBaseURL("http://plain.example", "https://built.example"), "https://built.example");
}

}  // namespace
}  // namespace velmora::app
