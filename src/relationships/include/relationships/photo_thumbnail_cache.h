#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora::relationships {

// The identifiers as a view wants them: trimmed of white space and line breaks, empty ones
// and repeats dropped, the first of each kept in order.
std::vector<std::string> wantedPhotoIdentifiers(const std::vector<std::string>& identifiers);

// The photo thumbnails one view keeps and the reads it has asked for. Each load names every
// identifier the view shows now: what it no longer shows goes at once, so neither the pictures
// nor the reads outlive the people they belong to, and only identifiers not yet stored or asked
// for are read. Confined to one thread; the reads run elsewhere and come back through deliver.
template <class Thumbnail>
class PhotoThumbnailCache {
public:
    // Keeps what the identifiers still want and answers the ones to read now, in order; they
    // count as asked for from here on.
    std::vector<std::string> load(const std::vector<std::string>& identifiers) {
        const auto wanted = wantedPhotoIdentifiers(identifiers);
        const std::set<std::string> keep(wanted.begin(), wanted.end());
        std::erase_if(thumbnails_, [&](const auto& entry) { return !keep.count(entry.first); });
        std::erase_if(requested_, [&](const std::string& id) { return !keep.count(id); });
        std::vector<std::string> missing;
        for (const auto& id : wanted) {
            if (!thumbnails_.count(id) && requested_.insert(id).second) missing.push_back(id);
        }
        return missing;
    }

    // A read's result, kept only while its identifier is still asked for. A picture that could
    // not be read (nullopt) is read again at the next load: on this platform the file may simply
    // not be there yet. Answers whether the thumbnails changed.
    bool deliver(const std::string& identifier, std::optional<Thumbnail> thumbnail) {
        const auto asked = requested_.find(identifier);
        if (asked == requested_.end()) return false;
        if (!thumbnail) {
            requested_.erase(asked);
            return false;
        }
        thumbnails_.insert_or_assign(identifier, std::move(*thumbnail));
        return true;
    }

    void clear() {
        thumbnails_.clear();
        requested_.clear();
    }

    const std::map<std::string, Thumbnail>& thumbnails() const { return thumbnails_; }
    const std::set<std::string>& requested() const { return requested_; }

private:
    std::map<std::string, Thumbnail> thumbnails_;
    std::set<std::string> requested_;
};

}  // namespace velmora::relationships
