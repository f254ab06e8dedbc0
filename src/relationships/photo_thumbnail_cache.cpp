#include "relationships/photo_thumbnail_cache.h"

#include "relationships/relationship_text.h"

namespace velmora::relationships {

std::vector<std::string> wantedPhotoIdentifiers(const std::vector<std::string>& identifiers) {
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (const auto& identifier : identifiers) {
        std::string id = text::trimmed(identifier);
        if (id.empty() || !seen.insert(id).second) continue;
        out.push_back(std::move(id));
    }
    return out;
}

}  // namespace velmora::relationships
