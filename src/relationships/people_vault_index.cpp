#include "relationships/people_vault_index.h"

#include <algorithm>
#include <set>

#include "person_matcher.h"

namespace velmora::relationships {

using vault::LocalDataVaultDocument;
using K = vault::LocalDataVaultSourceKind;

namespace {

// Lines split at every newline character: LF, VT, FF, CR, NEL, LS and PS.
void appendLines(std::string_view body, std::vector<std::string_view>& out, std::string_view prefix) {
    std::size_t start = 0;
    auto keep = [&](std::string_view line) {
        if (line.substr(0, prefix.size()) == prefix) out.push_back(line);
    };
    for (std::size_t i = 0; i < body.size();) {
        std::size_t width = 0;
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            width = 1;
        } else if (c == 0xC2 && i + 1 < body.size() && static_cast<unsigned char>(body[i + 1]) == 0x85) {
            width = 2;
        } else if (c == 0xE2 && i + 2 < body.size() && static_cast<unsigned char>(body[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(body[i + 2]) == 0xA8 || static_cast<unsigned char>(body[i + 2]) == 0xA9)) {
            width = 3;
        }
        if (width == 0) {
            ++i;
            continue;
        }
        keep(body.substr(start, i - start));
        i += width;
        start = i;
    }
    keep(body.substr(start));
}

}  // namespace

PeopleVaultIndex::PeopleVaultIndex(const std::vector<LocalDataVaultDocument>& documents) {
    documents_.reserve(documents.size());
    for (const auto& d : documents) documents_.push_back(&d);
    build();
}

PeopleVaultIndex::PeopleVaultIndex(const vault::LocalDataVault& vault) {
    for (const auto& source : vault.sources) {
        for (const auto& d : source.documents) documents_.push_back(&d);
    }
    build();
}

void PeopleVaultIndex::build() {
    std::size_t bytes = 0;
    for (const auto* d : documents_) {
        bytes += d->sourceTitle.size() + d->title.size() + d->preview.size() + d->body.size() + 32;
        if (d->subtitle) bytes += d->subtitle->size();
        for (const auto& tag : d->tags) bytes += tag.size() + 1;
    }
    text_.reserve(bytes);  // one allocation: growing a buffer this size costs more than filling it
    for (std::size_t i = 0; i < documents_.size(); ++i) {
        const auto& d = *documents_[i];
        if (d.sourceKind == K::threads) {
            if (d.body.find("User:") != std::string::npos) appendLines(d.body, threadUserLines_, "User:");
            continue;
        }
        if (d.sourceKind == K::relationshipReplay) {
            for (const auto& tag : std::set<std::string>(d.tags.begin(), d.tags.end())) replayByTag_[tag].push_back(i);
            continue;
        }
        // A line feed after each text bounds a name just as the text's end does.
        const std::string searchable = d.searchableText();
        if (WholeWordPattern::mayFoldToASCII(searchable)) folding_.push_back(starts_.size());
        starts_.push_back(text_.size());
        indices_.push_back(i);
        text_ += searchable;
        text_ += '\n';
    }
}

std::string_view PeopleVaultIndex::textAt(std::size_t position) const {
    const std::size_t end = position + 1 < starts_.size() ? starts_[position + 1] : text_.size();
    return std::string_view(text_).substr(starts_[position], end - starts_[position] - 1);
}

std::vector<const LocalDataVaultDocument*> PeopleVaultIndex::referencesTo(const PersonMatcher& matcher,
                                                                          std::size_t limit) const {
    std::set<std::size_t> hits;
    bool everyDocument = false;
    for (const auto& pattern : matcher.patterns()) {
        if (!pattern.isASCIITerm() || pattern.term().find('\n') != std::string::npos) {
            everyDocument = true;
            continue;
        }
        for (const std::size_t at : pattern.bytesMatches(text_)) {
            hits.insert(static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1);
        }
    }
    // Terms outside ASCII, and texts with characters that fold to ASCII, take the full test.
    auto check = [&](std::size_t position) {
        if (!hits.count(position) && matcher.matches(textAt(position))) hits.insert(position);
    };
    if (everyDocument) {
        for (std::size_t p = 0; p < starts_.size(); ++p) check(p);
    } else {
        for (const std::size_t p : folding_) check(p);
    }
    std::vector<const LocalDataVaultDocument*> out;
    for (const std::size_t p : hits) {
        if (out.size() == limit) break;
        out.push_back(documents_[indices_[p]]);
    }
    return out;
}

std::vector<const LocalDataVaultDocument*> PeopleVaultIndex::replayDocumentsTagged(const std::string& tag) const {
    std::vector<const LocalDataVaultDocument*> out;
    const auto it = replayByTag_.find(tag);
    if (it == replayByTag_.end()) return out;
    for (const std::size_t i : it->second) out.push_back(documents_[i]);
    return out;
}

}  // namespace velmora::relationships
