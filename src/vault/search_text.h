#pragma once
#include <string>
#include <string_view>
#include <vector>

// Text normalisation shared by the vault's index and its queries.
namespace velmora::vault::search_text {

// Case- and diacritic-folded form: "Café ÉCOLE" -> "cafe ecole". ASCII takes a fast path.
std::string fold(std::string_view text);

// Words of an already folded text, as views into it: maximal runs of letters, marks and
// digits. ICU word breaks cut non-ASCII text; both paths then split at every other
// character (so "can't" gives "can", "t"), which keeps documents and queries in step.
void appendWords(std::string_view folded, std::vector<std::string_view>& out);

// Search terms of a query: its folded words, without repeats, one-letter words and a
// short list of English function words.
std::vector<std::string> queryTerms(std::string_view query);

}  // namespace velmora::vault::search_text
