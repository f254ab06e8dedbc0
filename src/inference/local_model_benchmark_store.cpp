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

std::optional<std::string> LocalModelBenchmarkStore::encodedAll(const std::map<std::string, LocalModelBenchmark>& records) const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    const auto stored = storedObject();
    for (const auto& [id, value] : stored.items()) {
        if (!records.contains(id) && !LocalModelBenchmark::fromJSON(value)) object[id] = value;
    }
    for (const auto& [id, record] : records) object[id] = record.toJSON();
    return encodedJSON(object);  // none for text that is not UTF-8, which cannot be stored
}

void LocalModelBenchmarkStore::saveAll(const std::map<std::string, LocalModelBenchmark>& records) {
    if (const auto encoded = encodedAll(records)) defaults_->setData(key(), *encoded);
}

void LocalModelBenchmarkStore::saveAllSoon(const std::map<std::string, LocalModelBenchmark>& records) {
    if (const auto encoded = encodedAll(records)) defaults_->setDataSoon(key(), *encoded);
}

}  // namespace velmora::inference
