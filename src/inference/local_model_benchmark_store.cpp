#include "inference/local_model_benchmark.h"

#include "platform/app_identity.h"
#include "stored_json.h"

namespace velmora::inference {

LocalModelBenchmarkStore::LocalModelBenchmarkStore(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

std::string LocalModelBenchmarkStore::key() { return platform::bundleScoped(".local-model-benchmarks"); }

nlohmann::ordered_json LocalModelBenchmarkStore::storedObject() const { return storedJSONObject(*defaults_, key()); }

std::map<std::string, LocalModelBenchmark> LocalModelBenchmarkStore::loadAll() const {
    std::map<std::string, LocalModelBenchmark> records;
    const auto stored = storedObject();
    for (const auto& [id, value] : stored.items()) {
        if (auto record = LocalModelBenchmark::fromJSON(value)) records.emplace(id, std::move(*record));
    }
    return records;
}

void LocalModelBenchmarkStore::saveAll(const std::map<std::string, LocalModelBenchmark>& records,
                                       platform::PreferenceWrite write) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    const auto stored = storedObject();
    for (const auto& [id, value] : stored.items()) {
        if (!records.contains(id) && !LocalModelBenchmark::fromJSON(value)) object[id] = value;
    }
    for (const auto& [id, record] : records) object[id] = record.toJSON();
    const auto encoded = encodedJSON(object);
    if (!encoded) return;  // text that is not UTF-8 cannot be stored
    defaults_->setData(key(), *encoded, write);
}

}  // namespace velmora::inference
