// The rules of the one text toolkit, over the scripts and sequences that break naive code.
#include <gtest/gtest.h>

#include "records/text.h"

namespace velmora::records::text {
namespace {

// Every White_Space character: the ASCII controls, NEL, and the spaces and separators of every script.
const std::string kEverySpace =
    "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029"
    "\u202F\u205F\u3000";
// The same, folded: canonical equivalence maps EN QUAD and EM QUAD to EN SPACE and EM SPACE.
const std::string kEverySpaceFolded =
    "\t\n\v\f\r \u0085\u00A0\u1680\u2002\u2003\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029"
    "\u202F\u205F\u3000";

TEST(UnicodeText, CharactersSpacesAndFolding) {
    struct Case {
        const char* name;
        std::string text;
        std::string trimmed;
        std::string folded;
        std::size_t characters;
    };
    const Case cases[] = {
        {"plain", "  Ab c ", "Ab c", "  ab c ", 7},
        {"white space of every script", kEverySpace + "x y" + kEverySpace, "x y",
         kEverySpaceFolded + "x y" + kEverySpaceFolded, 2 * 25 + 3},
        {"zero-width and BOM are not space", "\u200Bx\uFEFF", "\u200Bx\uFEFF", "\u200Bx\uFEFF", 3},
        {"CR LF is one character", "a\r\nb", "a\r\nb", "a\r\nb", 3},
        {"combining acute", "E\u0301lodie", "E\u0301lodie", "elodie", 6},
        {"precomposed", "\u00C9lodie \u00C5ngstr\u00F6m", "\u00C9lodie \u00C5ngstr\u00F6m", "elodie angstrom", 15},
        {"full case folding", "Stra\u00DFe \u0130stanbul", "Stra\u00DFe \u0130stanbul", "strasse istanbul", 15},
        {"greek final sigma", "\u039F\u0394\u039F\u03A3", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3", 4},
        {"hangul jamo", "\u1100\u1161\u11A8", "\u1100\u1161\u11A8", "\uAC01", 1},
        {"red heart with selector", "\u2764\uFE0F", "\u2764\uFE0F", "\u2764", 1},
        {"lone red heart", "\u2764", "\u2764", "\u2764", 1},
        {"ZWJ couple", "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468", "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468",
         "\U0001F469\u200D\u2764\u200D\U0001F468", 1},
        {"ZWJ family", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
        {"skin tone", "\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FD", 1},
        {"keycap", "1\uFE0F\u20E3", "1\uFE0F\u20E3", "1\u20E3", 1},
        {"flags", "\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5", "\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5",
         "\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5", 2},
        {"a lone regional indicator", "\U0001F1EB\U0001F1F7\U0001F1EF", "\U0001F1EB\U0001F1F7\U0001F1EF",
         "\U0001F1EB\U0001F1F7\U0001F1EF", 2},
        {"invalid bytes are not space", " \xFF ", "\xFF", " \xEF\xBF\xBD ", 3},
        {"empty", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmed(c.text), c.trimmed);
        EXPECT_EQ(isBlank(c.text), c.trimmed.empty());
        EXPECT_EQ(folded(c.text), c.folded);
        EXPECT_EQ(characterCount(c.text), c.characters);
        // Cutting never splits a character: the cut texts add up to the whole.
        std::string joined;
        for (const std::string_view character : characters(c.text)) {
            EXPECT_EQ(characterCount(character), 1u);
            EXPECT_TRUE(isCharacterBoundary(c.text, joined.size()));
            joined += character;
        }
        EXPECT_EQ(joined, c.text);
        for (std::size_t n = 0; n <= c.characters + 1; ++n)
            EXPECT_EQ(characterCount(characterPrefix(c.text, n)), std::min(n, c.characters));
    }
}

TEST(UnicodeText, CountsCutsAndSpaces) {
    EXPECT_EQ(characterCount("abcdef", 2), 3u) << "stops once past the limit";
    EXPECT_EQ(characterCount("\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5e\u0301", 1), 2u);
    EXPECT_EQ(characterPrefix("e\u0301e\u0301", 1), "e\u0301");
    EXPECT_EQ(characterPrefix("\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468!", 1),
              "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468");
    EXPECT_EQ(characterBoundary("a\r\nb", 2), 3u);
    EXPECT_EQ(characterBoundary("ab", 5), 2u);
    EXPECT_FALSE(isCharacterBoundary("e\u0301x", 1));
    EXPECT_FALSE(isCharacterBoundary("\U0001F1EB\U0001F1F7", 4));
    EXPECT_TRUE(isCharacterBoundary("e\u0301x", 3));
    EXPECT_EQ(collapsedWhiteSpace(" a \u3000\n\u2028 b "), " a b ");
    EXPECT_EQ(compacted("  one \n\n two\u00A0 ", 20), "one two");
    EXPECT_EQ(compacted("one two three", 4), "one\u2026") << "the cut is trimmed before the ellipsis";
    EXPECT_EQ(compacted("\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5", 1), "\U0001F1EB\U0001F1F7\u2026");
    EXPECT_EQ(compacted("abc", 3), "abc");
    EXPECT_EQ(uppercased("stra\u00DFe"), "STRASSE");
    EXPECT_EQ(lowercased("\u039F\u0394\u039F\u03A3 \u00C9"), "\u03BF\u03B4\u03BF\u03C2 \u00E9");
    EXPECT_EQ(lowercasedASCII("\u00C9A"), "\u00C9a");
}

TEST(UnicodeText, UTF8ValidationAndCodePoints) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        std::string repaired;
    };
    const Case cases[] = {
        {"ascii", "abc", true, "abc"},
        {"NUL is valid", std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"four bytes", "\U0001F600", true, "\U0001F600"},
        {"stray continuation", "a\x80z", false, "a\uFFFDz"},
        {"truncated at the end", "ok\xE2\x82", false, "ok\uFFFD"},
        {"overlong slash", "\xC0\xAF", false, "\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead byte", "\xFF", false, "\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidUTF8(c.text), c.valid);
        EXPECT_EQ(validUTF8(c.text), c.repaired);
        std::size_t covered = 0;
        forEachCodePoint(c.text, [&](CodePoint point, std::size_t begin, std::size_t end) {
            EXPECT_EQ(begin, covered);
            EXPECT_GT(end, begin);
            EXPECT_EQ(point == kInvalid, !isValidUTF8(std::string_view(c.text).substr(begin, end - begin)));
            covered = end;
        });
        EXPECT_EQ(covered, c.text.size());
    }
    std::vector<CodePoint> points;
    forEachCodePoint("a\u00E9\U0001F600\xFF", [&](CodePoint point, std::size_t, std::size_t) { points.push_back(point); });
    EXPECT_EQ(points, (std::vector<CodePoint>{'a', 0xE9, 0x1F600, kInvalid}));
}

}  // namespace
}  // namespace velmora::records::text
