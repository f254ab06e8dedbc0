#include <algorithm>
#include <cmath>

#include "vault/local_data_vault.h"

namespace velmora::vault {

std::string LocalTolvaTrait::confidenceLabel() const {
    double percent = std::isfinite(confidence) ? std::round(confidence * 100.0) : 0.0;
    return std::to_string(static_cast<long long>(percent)) + "% match";
}

bool isOnDeviceDocumentKind(LocalDataVaultSourceKind kind) {
    using K = LocalDataVaultSourceKind;
    switch (kind) {
        case K::localChatGPT:
        case K::relationshipReplay:
        case K::calendar:
        case K::reminders:
        case K::contacts:
        case K::activity:
        case K::mail:
        case K::discord:
        case K::browserHistory:
        case K::generatedImages:
            return true;
        default:
            return false;
    }
}

bool LocalDataVaultDocument::isLocalOnly() const {
    return sourceID.starts_with(kLocalSourcePrefix) || provider == ConnectionProvider::tazelCalls ||
           isOnDeviceDocumentKind(sourceKind);
}

std::string LocalDataVaultDocument::searchableText() const {
    std::string text = sourceTitle;
    auto append = [&text](std::string_view part) {
        text += ' ';
        text += part;
    };
    if (provider) append(label(*provider));
    append(title);
    if (subtitle) append(*subtitle);
    append(preview);
    append(body);
    for (const auto& tag : tags) append(tag);
    return text;
}

std::vector<LocalDataVaultDocument> LocalDataVault::documents() const {
    std::vector<LocalDataVaultDocument> all;
    std::size_t count = 0;
    for (const auto& source : sources) count += source.documents.size();
    all.reserve(count);
    for (const auto& source : sources) all.insert(all.end(), source.documents.begin(), source.documents.end());
    return all;
}

const LocalDataVaultSourceBackup* LocalDataVault::firstSource(LocalDataVaultSourceKind kind) const {
    auto found = std::find_if(sources.begin(), sources.end(), [kind](const auto& s) { return s.kind == kind; });
    return found == sources.end() ? nullptr : &*found;
}

const LocalDataVaultSourceBackup* LocalDataVault::tolvaReadBackup() const {
    return firstSource(LocalDataVaultSourceKind::tolvaRead);
}

const LocalDataVaultSourceBackup* LocalDataVault::source(std::string_view id) const {
    auto found = std::find_if(sources.begin(), sources.end(), [id](const auto& s) { return s.id == id; });
    return found == sources.end() ? nullptr : &*found;
}

void sortSourcesNewestFirst(std::vector<LocalDataVaultSourceBackup>& sources) {
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& a, const auto& b) { return a.lastSyncedAt > b.lastSyncedAt; });
}

LocalDataVault LocalDataVault::replacingSource(LocalDataVaultSourceBackup source) const {
    LocalDataVault copy = *this;
    auto found = std::find_if(copy.sources.begin(), copy.sources.end(),
                              [&source](const auto& s) { return s.id == source.id; });
    if (found != copy.sources.end()) {
        *found = std::move(source);
    } else {
        copy.sources.push_back(std::move(source));
    }
    sortSourcesNewestFirst(copy.sources);
    return copy;
}

LocalDataVault LocalDataVault::removingSource(std::string_view id) const {
    LocalDataVault copy = *this;
    std::erase_if(copy.sources, [id](const auto& s) { return s.id == id; });
    return copy;
}

}  // namespace velmora::vault
