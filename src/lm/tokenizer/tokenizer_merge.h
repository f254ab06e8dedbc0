#pragma once
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::lm {

// Splits text into UTF-8 characters (a stray invalid byte stands alone), then keeps merging the
// neighbouring pair whose joined text has the highest priority, leftmost first on ties, until no
// pair has one. Both tokenizer models work this way; they differ in what the priority is.
std::vector<std::string_view> mergeSymbols(
    std::string_view text, const std::function<std::optional<double>(std::string_view left, std::string_view right)>& priority);

}  // namespace velmora::lm
