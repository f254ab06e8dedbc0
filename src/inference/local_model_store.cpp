#include "inference/local_model_store.h"

#include <algorithm>
#include <system_error>

#include "custom_descriptor_record.h"
#include "inference/model_file_placement.h"
#include "platform/app_identity.h"
#include "platform/atomic_file.h"
#include "platform/xdg.h"
#include "stored_json.h"

namespace velmora::inference {
namespace fs = std::filesystem;

namespace {

bool somethingExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool somethingStandsAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

bool hasPlainNames(const LocalModelDescriptor& d) {
    return isPlainPathComponent(d.id) && isPlainPathComponent(d.fileName);
}

void requirePlainNames(const LocalModelDescriptor& d) {
    if (!hasPlainNames(d)) throw LocalModelStoreError();
}

fs::path standardized(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

bool isSameFile(const fs::path& a, const fs::path& b) {
    if (standardized(a) == standardized(b)) return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

}  // namespace

LocalModelStoreError::LocalModelStoreError()
    : std::runtime_error("This model's id or file name cannot be used as a file name, so it was not stored.") {}

bool isPlainPathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

LocalModelStore::LocalModelStore(std::vector<LocalModelDescriptor> catalog,
                                 std::shared_ptr<platform::UserDefaults> defaults,
                                 std::optional<fs::path> applicationSupportDirectory)
    : baseCatalog_(std::move(catalog)),
      defaults_(std::move(defaults)),
      applicationSupportDirectoryOverride_(std::move(applicationSupportDirectory)) {
    loadCustomDescriptors();
}

LocalModelStore::LocalModelStore(const LocalModelStore& other)
    : baseCatalog_(other.baseCatalog_),
      customDescriptors_(other.customDescriptorsSnapshot()),
      unusableCustomRecords_(other.unusableCustomRecords_),
      defaults_(other.defaults_),
      applicationSupportDirectoryOverride_(other.applicationSupportDirectoryOverride_) {}

std::string LocalModelStore::activeModelIDKey() { return platform::bundleScoped(".active-model-id"); }

std::string LocalModelStore::customModelsKey() { return platform::bundleScoped(".custom-models"); }

LocalModelRuntimeSupport LocalModelStore::customModelRuntimeSupport() {
    return LocalModelRuntimeSupport::experimentalOnIOS(
        "This public LiteRT-LM file was found by the device-fit checker, not the hand-tested starter catalog.",
        "Download it only if you want to test it, and keep one starter model installed as a fallback.");
}

fs::path LocalModelStore::applicationSupportDirectory() const {
    if (applicationSupportDirectoryOverride_) return *applicationSupportDirectoryOverride_;
    return platform::xdg::applicationSupportFolder();
}

fs::path LocalModelStore::modelsDirectory() const { return applicationSupportDirectory() / "Models"; }

fs::path LocalModelStore::modelFile(const LocalModelDescriptor& d) const { return modelsDirectory() / d.id / d.fileName; }

std::optional<fs::path> LocalModelStore::legacyModelURL(const LocalModelDescriptor& d) const {
    if (d != LocalModelDescriptor::gemma4E2B()) return std::nullopt;
    return modelsDirectory() / d.fileName;
}

bool LocalModelStore::isBuiltIn(std::string_view id) const {
    return std::any_of(baseCatalog_.begin(), baseCatalog_.end(), [&](const auto& d) { return d.id == id; });
}

std::optional<fs::path> LocalModelStore::installedModelURL(const LocalModelDescriptor& d) const {
    if (!hasPlainNames(d)) return std::nullopt;
    if (fs::path file = modelFile(d); somethingExists(file)) return file;
    if (auto legacy = legacyModelURL(d); legacy && somethingExists(*legacy)) return legacy;
    return std::nullopt;
}

std::shared_ptr<const std::vector<LocalModelDescriptor>> LocalModelStore::customDescriptorsSnapshot() const {
    const std::lock_guard lock(customMutex_);
    return customDescriptors_;
}

void LocalModelStore::replaceCustomDescriptors(std::vector<LocalModelDescriptor> descriptors) {
    auto replacement = std::make_shared<const std::vector<LocalModelDescriptor>>(std::move(descriptors));
    const std::lock_guard lock(customMutex_);
    customDescriptors_ = std::move(replacement);
}

std::vector<LocalModelDescriptor> LocalModelStore::installedDescriptors() const {
    const auto custom = customDescriptorsSnapshot();
    std::vector<LocalModelDescriptor> installed;
    for (const auto* list : {&baseCatalog_, custom.get()}) {
        for (const auto& d : *list) {
            if (installedModelURL(d)) installed.push_back(d);
        }
    }
    return installed;
}

namespace {
bool isProjectorName(const std::string& name) {
    return name.starts_with("mmproj") && name.size() > 11 && name.ends_with(".gguf") && isPlainPathComponent(name);
}
}  // namespace

std::optional<fs::path> LocalModelStore::installedProjectorURL(const LocalModelDescriptor& d) const {
    if (!hasPlainNames(d)) return std::nullopt;
    const fs::path folder = modelsDirectory() / d.id;
    std::optional<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        // A link is not followed: the projector is a file this application put here.
        if (!isProjectorName(name) || it->is_symlink(statusError) || !it->is_regular_file(statusError)) continue;
        if (!found || it->path() < *found) found = it->path();
    }
    return found;
}

bool LocalModelStore::isVisionReady(const LocalModelDescriptor& d) const {
    return d.supportsImage && installedModelURL(d) && installedProjectorURL(d);
}

LocalModelDescriptor LocalModelStore::activeDescriptor() const {
    const auto custom = customDescriptorsSnapshot();
    if (const auto chosen = defaults_->string(activeModelIDKey())) {
        const LocalModelDescriptor* match = nullptr;
        for (const auto* list : {&baseCatalog_, custom.get()}) {
            for (const auto& d : *list) {
                if (!match && d.id == *chosen) match = &d;
            }
        }
        if (match && installedModelURL(*match)) return *match;
    }
    for (const auto* list : {&baseCatalog_, custom.get()}) {
        for (const auto& d : *list) {
            if (installedModelURL(d)) return d;
        }
    }
    return LocalModelDescriptor::recommended();
}

LocalModelStatus LocalModelStore::status(const LocalModelDescriptor& d, bool runtimeAvailable) const {
    return LocalModelStatus::of(d, installedModelURL(d), runtimeAvailable);
}

void LocalModelStore::upsertCustomDescriptor(const LocalModelDescriptor& d) {
    if (isBuiltIn(d.id)) return;
    requirePlainNames(d);
    std::vector<LocalModelDescriptor> updated = *customDescriptorsSnapshot();
    const auto existing = std::find_if(updated.begin(), updated.end(), [&](const auto& c) { return c.id == d.id; });
    if (existing != updated.end()) {
        *existing = d;
    } else {
        updated.push_back(d);
    }
    persistCustomDescriptors(updated);
    replaceCustomDescriptors(std::move(updated));
}

fs::path LocalModelStore::installDownloadedModel(const fs::path& source, const LocalModelDescriptor& d, bool makeActive) {
    requirePlainNames(d);
    const fs::path destination = modelFile(d);
    if (!isSameFile(source, destination)) {
        platform::createPrivateDirectories(destination.parent_path());
        placeModelFile(source, destination);
    }
    if (makeActive) defaults_->set(activeModelIDKey(), d.id);
    return destination;
}

fs::path LocalModelStore::installDownloadedProjector(const fs::path& source, const LocalModelDescriptor& d) {
    requirePlainNames(d);
    const std::string name = source.filename().string();
    if (!isProjectorName(name)) throw LocalModelStoreError();
    const fs::path destination = modelsDirectory() / d.id / name;
    if (!isSameFile(source, destination)) {
        platform::createPrivateDirectories(destination.parent_path());
        placeModelFile(source, destination);
    }
    return destination;
}

void LocalModelStore::deleteInstalledModel(const LocalModelDescriptor& d) {
    requirePlainNames(d);
    const fs::path file = modelFile(d);
    const fs::path folder = file.parent_path();
    if (somethingStandsAt(folder)) {
        fs::remove_all(folder);
    } else if (somethingStandsAt(file)) {
        fs::remove(file);
    }
    if (const auto legacy = legacyModelURL(d); legacy && somethingStandsAt(*legacy)) fs::remove(*legacy);
    if (defaults_->string(activeModelIDKey()) == d.id) defaults_->remove(activeModelIDKey());
    if (!isBuiltIn(d.id)) {
        const auto custom = customDescriptorsSnapshot();
        std::vector<LocalModelDescriptor> remaining;
        std::copy_if(custom->begin(), custom->end(), std::back_inserter(remaining),
                     [&](const auto& c) { return c.id != d.id; });
        persistCustomDescriptors(remaining);
        replaceCustomDescriptors(std::move(remaining));
    }
}

void LocalModelStore::persistCustomDescriptors(const std::vector<LocalModelDescriptor>& descriptors) {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (const auto& d : descriptors) records.push_back(customDescriptorRecord(d));
    for (const auto& raw : unusableCustomRecords_) records.push_back(raw);
    const auto encoded = encodedJSON(records);
    if (!encoded) return;  // text that is not UTF-8 cannot be stored; the stored list stays
    defaults_->setData(customModelsKey(), *encoded);
}

void LocalModelStore::loadCustomDescriptors() {
    const auto records = storedJSON(*defaults_, customModelsKey());
    if (!records || !records->is_array()) return;
    std::vector<LocalModelDescriptor> loaded;
    for (const auto& record : *records) {
        auto reading = readCustomDescriptorRecord(record);
        switch (reading.outcome) {
            case CustomDescriptorReading::Outcome::usable:
                loaded.push_back(std::move(*reading.descriptor));
                break;
            case CustomDescriptorReading::Outcome::badAddress:
                break;
            case CustomDescriptorReading::Outcome::unusable:
                unusableCustomRecords_.push_back(record);
                break;
        }
    }
    replaceCustomDescriptors(std::move(loaded));
}

}  // namespace velmora::inference
