#include "builder_rules.h"

#include <cmath>
#include <unordered_map>

#include "records/text.h"
#include "relationships/relationship_text.h"

namespace velmora::lifecontext::builder {

std::string safeIdentifier(std::string_view value) {
    const std::string safe = records::text::fileSafe(value);
    std::string collapsed;
    collapsed.reserve(safe.size());
    for (std::size_t i = 0; i < safe.size(); ++i) {
        if (safe[i] == '-' && i + 1 < safe.size() && safe[i + 1] == '-') {
            collapsed += '-';
            ++i;
        } else {
            collapsed += safe[i];
        }
    }
    if (collapsed.empty()) return relationships::text::lowercased(relationships::newUUIDString());
    return relationships::text::prefixCharacters(collapsed, 120);
}

std::string formatDuration(double seconds) {
    long long minutes = std::llround(seconds / 60.0);
    if (minutes < 1) minutes = 1;
    if (minutes <= 59) return std::to_string(minutes) + "m";
    const long long hours = minutes / 60, rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + "h";
    return std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

namespace detail {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

vault::LocalDataVaultDocument document(LocalLifeContextSource source, std::string id, std::string title,
                                       std::optional<std::string> subtitle, std::string preview,
                                       std::vector<std::string> bodyLines, std::vector<std::string> tags,
                                       std::optional<Date> updatedAt) {
    vault::LocalDataVaultDocument doc;
    doc.id = std::move(id);
    doc.sourceID = vaultSourceID(source);
    doc.sourceKind = vaultSourceKind(source);
    doc.sourceTitle = std::string(lifecontext::title(source));
    if (source == LocalLifeContextSource::photos) doc.provider = records::ConnectionProvider::photos;
    doc.title = std::move(title);
    doc.subtitle = std::move(subtitle);
    doc.preview = std::move(preview);
    doc.body = joined(bodyLines, "\n");
    doc.tags = std::move(tags);
    doc.updatedAt = updatedAt;
    return doc;
}

vault::LocalDataVaultSourceBackup source(LocalLifeContextSource which, std::string subtitle, long long recordCount,
                                         std::string summary, std::vector<vault::LocalDataVaultDocument> documents,
                                         Date syncedAt) {
    std::unordered_map<std::string, int> seen;
    for (auto& doc : documents) {
        const int n = ++seen[doc.id];
        if (n == 1) continue;
        std::string candidate;
        int suffix = n;
        do candidate = doc.id + "-" + std::to_string(suffix++);
        while (seen.count(candidate));
        seen[candidate] = 1;
        doc.id = std::move(candidate);
    }
    vault::LocalDataVaultSourceBackup out;
    out.id = vaultSourceID(which);
    out.kind = vaultSourceKind(which);
    out.title = std::string(lifecontext::title(which));
    out.subtitle = std::move(subtitle);
    if (which == LocalLifeContextSource::photos) out.provider = records::ConnectionProvider::photos;
    out.lastSyncedAt = syncedAt;
    out.recordCount = static_cast<int>(recordCount);
    out.documentCount = static_cast<int>(documents.size());
    out.summary = std::move(summary);
    out.documents = std::move(documents);
    return out;
}

}  // namespace detail
}  // namespace velmora::lifecontext::builder
