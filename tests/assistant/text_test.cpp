#include "assistant/text.h"

#include <gtest/gtest.h>

namespace velmora::assistant {
namespace {

TEST(Text, CountsAndCutsUserPerceivedCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string flag = "\U0001F1F5\U0001F1F9";
    const std::string accent = "e\u0301";
    struct Case {
        std::string input;
        std::size_t length;
        std::string firstTwo;
    };
    const std::vector<Case> cases = {
        {"", 0, ""},
        {"ab", 2, "ab"},
        {"a\r\nb", 3, "a\r\n"},
        {family + flag + accent, 3, family + flag},
        {accent + accent + accent, 3, accent + accent},
        {"\xff\xfe" "ab", 4, "\xff\xfe"},  // invalid bytes count one each and are never split
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::length(c.input), c.length) << c.input;
        EXPECT_EQ(text::prefix(c.input, 2), c.firstTwo) << c.input;
        EXPECT_EQ(text::longerThan(c.input, 2), c.length > 2) << c.input;
    }
}

TEST(Text, TrimsLowercasesAndSplits) {
    EXPECT_EQ(text::trimmed("\u3000\u0085\t x y \n\u00a0"), "x y");
    EXPECT_EQ(text::trimmed("   "), "");
    EXPECT_EQ(text::lowercased("\u0130STANBUL \u1E9E Caf\u00c9"), "i\u0307stanbul \u00df caf\u00e9");
    EXPECT_EQ(text::alphanumericPieces("a,b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text::alphanumericPieces("a, b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(text::collapsedWhitespace("a \n\t b\u3000c"), "a b c");
    EXPECT_EQ(text::joinedWithOxfordComma({}), "");
    EXPECT_EQ(text::joinedWithOxfordComma({"a"}), "a");
    EXPECT_EQ(text::joinedWithOxfordComma({"a", "b"}), "a and b");
    EXPECT_EQ(text::joinedWithOxfordComma({"a", "b", "c"}), "a, b, and c");
}

}  // namespace
}  // namespace velmora::assistant
