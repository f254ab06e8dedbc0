#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "inference/local_model_descriptor.h"
#include "inference/local_model_status.h"
#include "platform/user_defaults.h"

namespace velmora::inference {

// Refusal of a model whose id or file name is not one plain file name; nothing on disk
// was touched.
class LocalModelStoreError final : public std::runtime_error {
public:
    LocalModelStoreError();
};

// True for one plain path component: not empty, not "." or "..", no "/" and no NUL.
bool isPlainPathComponent(std::string_view name);

// Where model files lie (<application folder>/Models/<id>/<file name>), which built-in and
// custom models are installed, which one is active, and how a downloaded file is put in
// place or a model removed. Changed from one thread; read from any (the inference transport
// reads it on its workers): the list of custom models is an immutable snapshot, replaced whole.
class LocalModelStore final {
public:
    // applicationSupportDirectory replaces the application folder when given (tests).
    LocalModelStore(std::vector<LocalModelDescriptor> catalog, std::shared_ptr<platform::UserDefaults> defaults,
                    std::optional<std::filesystem::path> applicationSupportDirectory = std::nullopt);
    // A copy reads the same files and preferences (the storage count takes one to a worker).
    LocalModelStore(const LocalModelStore& other);
    LocalModelStore& operator=(const LocalModelStore&) = delete;

    static std::string activeModelIDKey();  // <bundle id>.active-model-id
    static std::string customModelsKey();   // <bundle id>.custom-models
    // The runtime support every custom model reads back with.
    static LocalModelRuntimeSupport customModelRuntimeSupport();

    const std::vector<LocalModelDescriptor>& baseCatalog() const { return baseCatalog_; }
    // The custom models as they are now; a later change replaces the list, never this one.
    std::shared_ptr<const std::vector<LocalModelDescriptor>> customDescriptorsSnapshot() const;
    std::vector<LocalModelDescriptor> customDescriptors() const { return *customDescriptorsSnapshot(); }

    std::filesystem::path applicationSupportDirectory() const;
    std::filesystem::path modelsDirectory() const;

    // The installed file, absent when there is none or the names are not plain.
    std::optional<std::filesystem::path> installedModelURL(const LocalModelDescriptor& descriptor) const;
    std::vector<LocalModelDescriptor> installedDescriptors() const;
    // The vision projector beside the model's file: a regular file in its folder whose name
    // starts with "mmproj" and ends with ".gguf" (the first by name); absent when there is none.
    std::optional<std::filesystem::path> installedProjectorURL(const LocalModelDescriptor& descriptor) const;
    // An image-capable model can read pictures only once its file and its projector are both here.
    bool isVisionReady(const LocalModelDescriptor& descriptor) const;
    // The chosen model when installed, else the first installed one, else the recommended one.
    LocalModelDescriptor activeDescriptor() const;
    LocalModelStatus status(const LocalModelDescriptor& descriptor, bool runtimeAvailable) const;

    // Adds or replaces (in place) a custom model and stores the list; a built-in id changes
    // nothing. Throws LocalModelStoreError for names that are not plain, and
    // std::filesystem::filesystem_error when the preferences cannot be written.
    void upsertCustomDescriptor(const LocalModelDescriptor& descriptor);

    // Puts a downloaded file in place as the model's file and returns its path. The file may
    // lie on another file system; an installed file is replaced only once the new one is
    // complete beside it. Throws LocalModelStoreError or std::filesystem::filesystem_error.
    std::filesystem::path installDownloadedModel(const std::filesystem::path& source,
                                                 const LocalModelDescriptor& descriptor, bool makeActive);

    // Puts a downloaded projector into the model's folder under its own file name, which must
    // be a plain "mmproj...gguf" name. Throws LocalModelStoreError or filesystem_error.
    std::filesystem::path installDownloadedProjector(const std::filesystem::path& source,
                                                     const LocalModelDescriptor& descriptor);

    // Removes the model's folder (and the legacy file of gemma4E2B), clears the active id
    // when it named the model and forgets a custom model.
    void deleteInstalledModel(const LocalModelDescriptor& descriptor);

private:
    std::optional<std::filesystem::path> legacyModelURL(const LocalModelDescriptor& descriptor) const;
    std::filesystem::path modelFile(const LocalModelDescriptor& descriptor) const;
    bool isBuiltIn(std::string_view id) const;
    void persistCustomDescriptors(const std::vector<LocalModelDescriptor>& descriptors);
    void loadCustomDescriptors();

    void replaceCustomDescriptors(std::vector<LocalModelDescriptor> descriptors);

    std::vector<LocalModelDescriptor> baseCatalog_;
    mutable std::mutex customMutex_;
    std::shared_ptr<const std::vector<LocalModelDescriptor>> customDescriptors_ =
        std::make_shared<const std::vector<LocalModelDescriptor>>();
    // Stored custom-model records this version cannot use; written back unchanged.
    std::vector<nlohmann::ordered_json> unusableCustomRecords_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::optional<std::filesystem::path> applicationSupportDirectoryOverride_;
};

}  // namespace velmora::inference
