// The one table of Linux wording: whole sentences in and out, templates filled after the lookup.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/linux_wording.h"

namespace velmora::platform {
namespace {

// What the table exists to remove: the user's machine named as a Mac, the LiteRT runtime, Apple's panes, apps
// and settings, and a phone's foreground.
const std::regex kAppleMachine(
    R"(THIS MAC\b|)"
    R"((this|your|a|one) Mac\b|\bMac( runtime| room| CPU| GPU| app| test| note| defaults| local| option| or PC)|This Mac|LiteRT|macOS|)"
    R"(Keychain|System Settings|Photos settings|Full Disk Access|Safari|iPhone|a tighter phone|Core ML|xcframework|Apple Mail|Mac-first|GB Mac\b|in Settings|Privacy & Security|Contacts Settings|Touch ID|\b[Tt]ap\b|\b16e\b|Wi-Fi|\bforeground\b)");

std::size_t marks(std::string_view text) {
    std::size_t count = 0;
    for (auto at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++count;
    return count;
}

TEST(LinuxWording, EveryEntryRewordsAnAppleSentenceIntoALinuxOne) {
    std::set<std::string_view> seen;
    for (const auto& [from, to] : linuxWordingTable()) {
        SCOPED_TRACE(std::string(from));
        EXPECT_TRUE(seen.insert(from).second) << "listed twice";
        EXPECT_TRUE(std::regex_search(from.begin(), from.end(), kAppleMachine)) << "nothing to reword";
        EXPECT_FALSE(std::regex_search(to.begin(), to.end(), kAppleMachine)) << std::string(to);
        EXPECT_EQ(marks(from), marks(to));
        EXPECT_EQ(linuxWording(from), to);
    }
}

TEST(LinuxWording, SentencesAndTemplates) {
    struct Case {
        std::string_view sentence;
        std::vector<std::string_view> values;
        std::string expected;
    };
    const Case cases[] = {
        {"Runs on this Mac", {}, "Runs on this computer"},
        {"Mac CPU", {}, "CPU"},
        {"Ask privately on this Mac\u2026", {}, "Ask privately on this computer\u2026"},
        // A template is looked up whole, then filled in order.
        {"Need {}; this Mac has {} free.", {"4.2 GB", "1.0 GB"}, "Need 4.2 GB; this computer has 1.0 GB free."},
        {"{} is the recommended setup for {} on this Mac.", {"Balanced", "Gemma 3"},
         "Balanced is the recommended setup for Gemma 3 on this computer."},
        // A value is never read as a mark or as a sentence to reword.
        {"{} installed, Mac runtime needed", {"Odd {} name"}, "Odd {} name installed, local runtime needed"},
        {"{} not available on this Mac", {"Runs on this Mac"}, "Runs on this Mac not available on this computer"},
        // Missing values leave their mark empty; extra values are dropped.
        {"Checks public LiteRT-LM files against {}.", {}, "Checks public GGUF files against ."},
        {"Mac test", {"extra"}, "Desktop test"},
        // Texts about another device's data and unlisted texts keep their words, templated or not.
        {"A Messages database copied from a Mac keeps its words.", {}, "A Messages database copied from a Mac keeps its words."},
        {"Imported from {}'s iPhone", {"Ana"}, "Imported from Ana's iPhone"},
        {"", {}, ""},
        // Only whole sentences match.
        {"Runs on this Mac.", {}, "Runs on this Mac."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sentence));
        std::initializer_list<std::string_view> none{};
        if (c.values.empty()) {
            EXPECT_EQ(linuxWording(c.sentence, none), c.expected);
            if (marks(c.sentence) == 0) {
                EXPECT_EQ(linuxWording(c.sentence), c.expected);
            }
        } else if (c.values.size() == 1) {
            EXPECT_EQ(linuxWording(c.sentence, {c.values[0]}), c.expected);
        } else {
            EXPECT_EQ(linuxWording(c.sentence, {c.values[0], c.values[1]}), c.expected);
        }
    }
}

}  // namespace
}  // namespace velmora::platform
