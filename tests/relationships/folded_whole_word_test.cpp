// A name found as a whole word with case and diacritics ignored: the search the people
// projection and contact discovery run over every vault document.
#include <gtest/gtest.h>

#include "relationships/relationship_text.h"

namespace velmora::relationships::text {
namespace {

struct Case {
    const char* what;
    std::string text;
    std::string term;
    bool found;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"possessive", "Anna's birthday", "Anna", true},
        {"longer word after", "Annabel came by", "Anna", false},
        {"longer word before", "Joanna", "anna", false},
        {"a later occurrence after a rejected one", "Annabel and then Anna", "anna", true},
        {"upper case with diaeresis in the text", "dinner with \u00C4NNA", "anna", true},
        {"diacritic in the term only", "dinner with Anna", "\u00C4nna", true},
        {"at the text's end, precomposed", "lunch with Zo\u00EB", "zoe", true},
        {"at the text's end, combining mark", "lunch with Zoe\u0308", "zoe", true},
        {"spacing mark after is no letter", "Ana\u0903", "ana", true},
        {"digit after", "Ana2 ran", "ana", false},
        {"digit before", "2Ana ran", "ana", false},
        {"hyphen between", "Ana-Lena", "ana", true},
        {"sharp s folds to ss", "Stra\u00DF", "strass", true},
        {"sharp s in the term", "Strass", "Stra\u00DF", true},
        {"half of a folded character at the end", "a\u00DF", "as", false},
        {"half of a folded character at the start", "\u00DFa", "sa", false},
        {"dotted capital I", "\u0130pek", "ipek", true},
        {"Greek with final sigma and tonos", "\u03A3\u03BF\u03C6\u03AF\u03B1", "\u03C3\u03BF\u03C6\u03B9\u03B1", true},
        {"Cyrillic, other case", "\u0410\u043D\u043D\u0430 came", "\u0410\u041D\u041D\u0410", true},
        {"Cyrillic inside a longer word", "\u0410\u043D\u043D\u0430\u0431\u0435\u043B\u044C", "\u0410\u043D\u043D\u0430", false},
        {"Han after a Han letter", "\u548C\u674E\u660E\u5403\u996D", "\u674E\u660E", false},
        {"Han between brackets", "\u300C\u674E\u660E\u300D", "\u674E\u660E", true},
        {"two words", "met Anna Lee.", "anna lee", true},
        {"two words, other spacing", "met Anna  Lee.", "anna lee", false},
        {"term opening with punctuation", "see (Bo) there", "(Bo)", true},
        {"two letters", "Bo's", "bo", true},
        {"two letters in a longer word", "Bob", "bo", false},
        {"one letter", "a B c", "b", true},
        {"invalid byte after", "Ana\xFF", "ana", true},
        {"empty term", "Anna", "", false},
        {"term of a lone combining mark", "e\u0301", "\u0301", false},
        {"term longer than the text", "Ann", "Anna", false},
    };
    return all;
}

TEST(FoldedWholeWord, CaseDiacriticsAndWordEdges) {
    for (const auto& c : cases()) EXPECT_EQ(containsFoldedWholeWord(c.text, c.term), c.found) << c.what;
}

// The text folded once, searched for many terms, answers as the one-off search does: the
// places it keeps where a word may start must never refuse a term that is there.
TEST(FoldedWholeWord, APreparedTextAnswersTheSame) {
    for (const auto& c : cases()) {
        const FoldedSearchText text(c.text);
        EXPECT_EQ(text.containsWholeWord(FoldedTerm(c.term)), c.found) << c.what;
        // Each text against every other case's term too.
        for (const auto& other : cases()) {
            EXPECT_EQ(text.containsWholeWord(FoldedTerm(other.term)), containsFoldedWholeWord(c.text, other.term))
                << c.what << " / " << other.what;
        }
    }
}

TEST(FoldedWholeWord, CharacterCountOfASCIITakesCRLFAsOne) {
    for (const auto& [text, count] : std::vector<std::pair<std::string, std::size_t>>{
             {"", 0}, {"ab", 2}, {"a\r\nb", 3}, {"\r\r\n", 2}, {"\n\r", 2}, {"e\u0301", 1}, {"\u00E9\r\n", 2}}) {
        EXPECT_EQ(characterCount(text), count) << text;
    }
}

}  // namespace
}  // namespace velmora::relationships::text
