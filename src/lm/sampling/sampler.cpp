#include "lm/sampler.h"

#include <algorithm>
#include <cmath>

#include "lm/ops.h"

namespace velmora::lm {

Sampler::Sampler(SamplingParameters parameters) : parameters_(parameters), state_(parameters.seed) {}

double Sampler::nextUniform() {
    // splitmix64: fully specified here, unlike the standard library's distributions.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::int32_t Sampler::sample(std::span<const float> logits) {
    if (parameters_.temperature <= 0.0f) {
        // Greedy; the lowest id wins a tie.
        return static_cast<std::int32_t>(largestIndex(logits));
    }
    // Best first; the lowest id wins a tie.
    auto byLogit = [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); };
    candidates_.clear();
    if (parameters_.topK > 0 && static_cast<std::size_t>(parameters_.topK) < logits.size()) {
        // The k best in one pass over the vocabulary: a heap whose front is the worst kept, so nearly
        // every logit costs one comparison.
        const auto keep = static_cast<std::size_t>(parameters_.topK);
        for (std::size_t i = 0; i < logits.size(); ++i) {
            const std::pair<float, std::int32_t> candidate{logits[i] / parameters_.temperature, static_cast<std::int32_t>(i)};
            if (candidates_.size() < keep) {
                candidates_.push_back(candidate);
                std::push_heap(candidates_.begin(), candidates_.end(), byLogit);
            } else if (byLogit(candidate, candidates_.front())) {
                std::pop_heap(candidates_.begin(), candidates_.end(), byLogit);
                candidates_.back() = candidate;
                std::push_heap(candidates_.begin(), candidates_.end(), byLogit);
            }
        }
        std::sort_heap(candidates_.begin(), candidates_.end(), byLogit);
    } else {
        for (std::size_t i = 0; i < logits.size(); ++i) {
            candidates_.emplace_back(logits[i] / parameters_.temperature, static_cast<std::int32_t>(i));
        }
        std::sort(candidates_.begin(), candidates_.end(), byLogit);
    }

    const float maximum = candidates_.front().first;
    double total = 0.0;
    for (auto& candidate : candidates_) {
        candidate.first = std::exp(candidate.first - maximum);
        total += candidate.first;
    }
    if (parameters_.topP < 1.0f) {
        // Smallest prefix whose probability reaches top-p; never empty.
        double cumulative = 0.0;
        std::size_t cut = 0;
        while (cut < candidates_.size()) {
            cumulative += candidates_[cut++].first / total;
            if (cumulative >= parameters_.topP) break;
        }
        candidates_.resize(cut);
        total = 0.0;
        for (const auto& candidate : candidates_) total += candidate.first;
    }
    double target = nextUniform() * total;
    for (const auto& candidate : candidates_) {
        target -= candidate.first;
        if (target < 0.0) return candidate.second;
    }
    return candidates_.back().second;
}

}  // namespace velmora::lm
