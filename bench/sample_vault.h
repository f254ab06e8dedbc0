#pragma once
// A made-up vault of many documents spread over a few sources, the same on every run.
#include <chrono>
#include <string>

#include "sample_words.h"
#include "vault/local_data_vault.h"

namespace velmora::bench {

inline vault::LocalDataVault largeVault(const std::string& owner, int sources, int perSource) {
    vault::LocalDataVault v;
    v.ownerKey = owner;
    v.syncedAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const vault::LocalDataVaultSourceKind kinds[] = {vault::LocalDataVaultSourceKind::localChatGPT,
                                                     vault::LocalDataVaultSourceKind::mail,
                                                     vault::LocalDataVaultSourceKind::memories,
                                                     vault::LocalDataVaultSourceKind::threads,
                                                     vault::LocalDataVaultSourceKind::calendar};
    unsigned seed = 1;
    for (int s = 0; s < sources; ++s) {
        vault::LocalDataVaultSourceBackup source;
        source.id = "local-source-" + std::to_string(s);
        source.kind = kinds[s % 5];
        source.title = "Source " + std::to_string(s);
        source.summary = sentence(seed++, 12);
        source.documentCount = perSource;
        source.recordCount = perSource * 4;
        source.documents.reserve(perSource);
        for (int d = 0; d < perSource; ++d) {
            vault::LocalDataVaultDocument doc;
            doc.id = source.id + "-" + std::to_string(d);
            doc.sourceID = source.id;
            doc.sourceKind = source.kind;
            doc.sourceTitle = source.title;
            doc.title = sentence(seed++, 4);
            doc.preview = sentence(seed++, 14);
            doc.body = sentence(seed++, 60);
            doc.tags = {"local"};
            doc.updatedAt = v.syncedAt - std::chrono::minutes(d * 7 + s);
            source.documents.push_back(std::move(doc));
        }
        v.sources.push_back(std::move(source));
    }
    return v;
}

}  // namespace velmora::bench
