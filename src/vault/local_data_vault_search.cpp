#include "vault/local_data_vault_search.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

#include "search_text.h"

namespace velmora::vault {
namespace {

constexpr std::uint8_t kTitleField = 4;
constexpr std::uint8_t kTagField = 2;
constexpr std::uint8_t kOtherField = 1;
constexpr double kTitlePoints = 30;
constexpr double kTagPoints = 20;
constexpr double kOtherPoints = 12;
constexpr double kFullVariantPoints = 40;
constexpr double kKindPointStep = 4;
constexpr std::size_t kMaxTerms = 64;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

std::array<double, kSourceKindCount> kindPoints(const std::vector<LocalDataVaultSourceKind>& preferred) {
    std::vector<LocalDataVaultSourceKind> distinct;
    for (auto kind : preferred) {
        if (std::find(distinct.begin(), distinct.end(), kind) == distinct.end()) distinct.push_back(kind);
    }
    std::array<double, kSourceKindCount> points{};
    for (std::size_t position = 0; position < distinct.size(); ++position) {
        points[static_cast<std::size_t>(distinct[position])] =
            static_cast<double>(distinct.size() - position) * kKindPointStep;
    }
    return points;
}

struct TermPlan {
    std::vector<std::string> terms;
    std::vector<std::uint64_t> variantMasks;  // parallel to the usable variants
};

TermPlan planTerms(const std::vector<std::string_view>& variants) {
    TermPlan plan;
    for (std::string_view variant : variants) {
        std::uint64_t mask = 0;
        for (auto& term : search_text::queryTerms(variant)) {
            auto found = std::find(plan.terms.begin(), plan.terms.end(), term);
            std::size_t index = static_cast<std::size_t>(found - plan.terms.begin());
            if (found == plan.terms.end()) {
                if (plan.terms.size() == kMaxTerms) continue;
                plan.terms.push_back(std::move(term));
            }
            mask |= std::uint64_t{1} << index;
        }
        plan.variantMasks.push_back(mask);
    }
    return plan;
}

}  // namespace

LocalDataVaultSearchIndex::LocalDataVaultSearchIndex(const LocalDataVault& vault) {
    std::size_t count = 0;
    for (const auto& source : vault.sources) count += source.documents.size();
    documents_.reserve(count);
    std::unordered_map<std::string, std::vector<Posting>> words;
    std::vector<std::string_view> pieces;
    auto add = [&](std::uint32_t index, std::string_view text, std::uint8_t field) {
        std::string folded = search_text::fold(text);
        pieces.clear();
        search_text::appendWords(folded, pieces);
        for (std::string_view piece : pieces) {
            auto& list = words[std::string(piece)];
            if (!list.empty() && list.back().document == index) {
                list.back().fields |= field;
            } else {
                list.push_back({index, field});
            }
        }
    };
    for (const auto& source : vault.sources) {
        for (const auto& document : source.documents) {
            auto index = static_cast<std::uint32_t>(documents_.size());
            std::int64_t date = document.updatedAt ? document.updatedAt->time_since_epoch().count()
                                                   : std::numeric_limits<std::int64_t>::min();
            documents_.push_back({&document, document.sourceKind, date});
            add(index, document.title, kTitleField);
            for (const auto& tag : document.tags) add(index, tag, kTagField);
            std::string other = document.sourceTitle;
            if (document.provider) other.append(" ").append(label(*document.provider));
            if (document.subtitle) other.append(" ").append(*document.subtitle);
            other.append(" ").append(document.preview).append(" ").append(document.body);
            add(index, other, kOtherField);
        }
    }
    vocabulary_.reserve(words.size());
    for (auto& entry : words) vocabulary_.push_back(entry.first);
    std::sort(vocabulary_.begin(), vocabulary_.end());
    postings_.reserve(vocabulary_.size());
    for (const auto& word : vocabulary_) postings_.push_back(std::move(words[word]));
}

void LocalDataVaultSearchIndex::sortCandidates(std::vector<Candidate>& candidates, std::size_t limit,
                                               bool byDateOnly) const {
    auto better = [this, byDateOnly](const Candidate& a, const Candidate& b) {
        if (!byDateOnly && a.score != b.score) return a.score > b.score;
        auto dateA = documents_[a.document].updatedAt;
        auto dateB = documents_[b.document].updatedAt;
        if (dateA != dateB) return dateA > dateB;
        return a.document < b.document;
    };
    std::size_t keep = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep), candidates.end(),
                      better);
    candidates.resize(keep);
}

std::vector<LocalDataVaultSearchResult> LocalDataVaultSearchIndex::retrieve(
    const LocalDataVaultRetrievalRequest& request, std::optional<int> limit) const {
    int wanted = limit.value_or(request.maxDocuments);
    if (wanted <= 0) return {};
    std::vector<std::string_view> variants;
    for (const auto& variant : request.queryVariants) {
        auto text = trimmed(variant);
        if (!text.empty()) variants.push_back(text);
    }
    const auto points = kindPoints(request.preferredSourceKinds);
    auto kindBonus = [&points](LocalDataVaultSourceKind kind) { return points[static_cast<std::size_t>(kind)]; };
    std::vector<Candidate> candidates;

    if (variants.empty()) {
        for (std::uint32_t i = 0; i < documents_.size(); ++i) {
            double bonus = kindBonus(documents_[i].kind);
            if (bonus > 0) candidates.push_back({i, bonus});
        }
        sortCandidates(candidates, static_cast<std::size_t>(wanted), true);
        std::vector<LocalDataVaultSearchResult> results;
        for (const auto& c : candidates) results.push_back({*documents_[c.document].document, c.score, {}, {}});
        return results;
    }

    TermPlan plan = planTerms(variants);
    std::vector<double> scores(documents_.size(), 0);
    std::vector<std::uint64_t> matched(documents_.size(), 0);
    std::vector<std::uint8_t> fields(documents_.size(), 0);
    std::vector<std::uint32_t> touched;
    std::vector<std::uint32_t> anyMatch;
    for (std::size_t t = 0; t < plan.terms.size(); ++t) {
        const std::string& term = plan.terms[t];
        touched.clear();
        for (auto word = std::lower_bound(vocabulary_.begin(), vocabulary_.end(), term);
             word != vocabulary_.end() && word->starts_with(term); ++word) {
            for (const Posting& posting : postings_[static_cast<std::size_t>(word - vocabulary_.begin())]) {
                if (fields[posting.document] == 0) touched.push_back(posting.document);
                fields[posting.document] |= posting.fields;
            }
        }
        for (std::uint32_t d : touched) {
            std::uint8_t f = fields[d];
            scores[d] += (f & kTitleField) ? kTitlePoints : (f & kTagField) ? kTagPoints : kOtherPoints;
            if (matched[d] == 0) anyMatch.push_back(d);
            matched[d] |= std::uint64_t{1} << t;
            fields[d] = 0;
        }
    }
    for (std::uint32_t d : anyMatch) {
        for (std::uint64_t mask : plan.variantMasks) {
            if (mask != 0 && (matched[d] & mask) == mask) scores[d] += kFullVariantPoints;
        }
    }
    for (std::uint32_t i = 0; i < documents_.size(); ++i) {
        double score = scores[i] + kindBonus(documents_[i].kind);
        if (score > 0) candidates.push_back({i, score});
    }
    sortCandidates(candidates, static_cast<std::size_t>(wanted), false);

    std::vector<LocalDataVaultSearchResult> results;
    results.reserve(candidates.size());
    for (const auto& c : candidates) {
        LocalDataVaultSearchResult result{*documents_[c.document].document, c.score, {}, {}};
        for (std::size_t t = 0; t < plan.terms.size(); ++t) {
            if (matched[c.document] & (std::uint64_t{1} << t)) result.matchedTerms.push_back(plan.terms[t]);
        }
        for (std::size_t v = 0; v < variants.size(); ++v) {
            std::uint64_t mask = plan.variantMasks[v];
            if (mask != 0 && (matched[c.document] & mask) == mask) result.matchedQueries.emplace_back(variants[v]);
        }
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<LocalDataVaultDocument> LocalDataVaultSearchIndex::search(std::string_view query, int limit) const {
    if (limit <= 0) return {};
    std::vector<LocalDataVaultDocument> found;
    auto text = trimmed(query);
    if (text.empty()) {
        std::vector<Candidate> candidates;
        candidates.reserve(documents_.size());
        for (std::uint32_t i = 0; i < documents_.size(); ++i) candidates.push_back({i, 0});
        sortCandidates(candidates, static_cast<std::size_t>(limit), true);
        for (const auto& c : candidates) found.push_back(*documents_[c.document].document);
        return found;
    }
    LocalDataVaultRetrievalRequest request{{std::string(text)}, {kAllSourceKinds.begin(), kAllSourceKinds.end()}, limit};
    for (auto& result : retrieve(request)) found.push_back(std::move(result.document));
    return found;
}

std::vector<LocalDataVaultSearchResult> LocalDataVault::retrieve(const LocalDataVaultRetrievalRequest& plan,
                                                                 std::optional<int> limit) const {
    if (limit.value_or(plan.maxDocuments) <= 0) return {};
    return LocalDataVaultSearchIndex(*this).retrieve(plan, limit);
}

std::vector<LocalDataVaultDocument> LocalDataVault::search(std::string_view query, int limit) const {
    if (limit <= 0) return {};
    return LocalDataVaultSearchIndex(*this).search(query, limit);
}

}  // namespace velmora::vault
