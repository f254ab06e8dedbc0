#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/local_data_vault.h"

namespace velmora::vault {

// What retrieval needs of a turn's retrieval plan; the fields carry the plan's names so the
// assistant's plan fills it member for member. allowBroadFallback is not read.
struct LocalDataVaultRetrievalRequest {
    std::vector<std::string> queryVariants;
    std::vector<LocalDataVaultSourceKind> preferredSourceKinds;
    int maxDocuments = 0;
};

// One retrieval hit.
struct LocalDataVaultSearchResult {
    LocalDataVaultDocument document;
    double score = 0;
    std::vector<std::string> matchedTerms;    // folded query terms found in the document
    std::vector<std::string> matchedQueries;  // query variants (trimmed) all of whose terms were found

    bool operator==(const LocalDataVaultSearchResult&) const = default;
};

// A word index over one vault's documents. It refers to the vault it was built from, which
// must outlive it and stay unchanged; build a new index after publishing a new vault.
//
// Ranking rule:
// - Terms: each trimmed, non-empty query variant is case- and diacritic-folded and cut into
//   words at ICU word breaks; one-letter words and common English function words are
//   dropped. A term matches a document word that begins with it.
// - Per term (counted once, in its best field): 30 in the title, 20 in a tag, 12 elsewhere
//   (source title, provider label, subtitle, preview, body).
// - Per variant whose terms all match: 40, and the variant is a matched query.
// - Source kind: with n distinct preferred kinds, the kind at position p (0-based) adds
//   (n - p) × 4, so with all sixteen kinds the first kind adds 64 and the last 4. A single
//   full match of a one-word query (12 + 40) thus outranks a kind bonus alone.
// - Documents scoring above 0 are returned, best score first, then newest updatedAt (a
//   missing date counts as the distant past), then vault order.
// - Without a usable query variant: the documents of the preferred kinds, newest first.
class LocalDataVaultSearchIndex final {
public:
    explicit LocalDataVaultSearchIndex(const LocalDataVault& vault);

    // At most limit results (the request's maxDocuments when absent; none when <= 0).
    std::vector<LocalDataVaultSearchResult> retrieve(const LocalDataVaultRetrievalRequest& request,
                                                     std::optional<int> limit = std::nullopt) const;
    // A blank query lists every document newest first; any other query ranks every document
    // with all sixteen kinds preferred in case order.
    std::vector<LocalDataVaultDocument> search(std::string_view query, int limit) const;

    std::size_t documentCount() const { return documents_.size(); }

private:
    struct Entry {
        const LocalDataVaultDocument* document;
        LocalDataVaultSourceKind kind;
        std::int64_t updatedAt;  // ticks; missing dates are the minimum
    };
    struct Posting {
        std::uint32_t document;
        std::uint8_t fields;  // bit 2 title, bit 1 tags, bit 0 the rest
    };
    struct Candidate {
        std::uint32_t document;
        double score;
    };

    void addField(std::uint32_t document, std::string_view text, std::uint8_t field);
    void sortCandidates(std::vector<Candidate>& candidates, std::size_t limit, bool byDateOnly) const;

    std::vector<Entry> documents_;
    std::vector<std::string> vocabulary_;           // sorted
    std::vector<std::vector<Posting>> postings_;    // parallel to vocabulary_
};

}  // namespace velmora::vault
