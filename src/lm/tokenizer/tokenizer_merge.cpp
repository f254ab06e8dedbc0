#include "tokenizer_merge.h"

#include <queue>

#include "tokenizer_utf8.h"

namespace velmora::lm {
namespace {

struct Symbol {
    std::size_t begin;
    std::size_t length;   // 0 once merged into its left neighbour
    int previous;
    int next;
};

struct Candidate {
    double priority;
    int left;
    int right;
    std::size_t length;   // joined length when queued; a mismatch later means the pair went stale
};

struct WorseCandidate {
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.left > b.left;
    }
};

}  // namespace

std::vector<std::string_view> mergeSymbols(
    std::string_view text, const std::function<std::optional<double>(std::string_view, std::string_view)>& priority) {
    std::vector<Symbol> symbols;
    for (std::size_t pos = 0; pos < text.size();) {
        const utf8::Sequence sequence = utf8::sequenceAt(text, pos);
        const std::size_t length = sequence.status == utf8::Status::complete ? sequence.length : 1;
        const int index = static_cast<int>(symbols.size());
        symbols.push_back({pos, length, index - 1, index + 1});
        pos += length;
    }
    if (symbols.empty()) return {};
    symbols.back().next = -1;

    const auto piece = [&](int i) { return text.substr(symbols[i].begin, symbols[i].length); };
    std::priority_queue<Candidate, std::vector<Candidate>, WorseCandidate> queue;
    const auto consider = [&](int left, int right) {
        if (left < 0 || right < 0) return;
        if (const auto p = priority(piece(left), piece(right))) {
            queue.push({*p, left, right, symbols[left].length + symbols[right].length});
        }
    };
    for (int i = 0; i + 1 < static_cast<int>(symbols.size()); ++i) consider(i, i + 1);

    while (!queue.empty()) {
        const Candidate best = queue.top();
        queue.pop();
        Symbol& left = symbols[best.left];
        Symbol& right = symbols[best.right];
        if (left.length == 0 || right.length == 0 || left.next != best.right ||
            left.length + right.length != best.length) {
            continue;
        }
        left.length += right.length;
        right.length = 0;
        left.next = right.next;
        if (right.next >= 0) symbols[right.next].previous = best.left;
        consider(left.previous, best.left);
        consider(best.left, left.next);
    }

    std::vector<std::string_view> merged;
    for (int i = 0; i >= 0; i = symbols[i].next) merged.push_back(piece(i));
    return merged;
}

}  // namespace velmora::lm
