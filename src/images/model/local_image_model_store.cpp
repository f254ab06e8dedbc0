#include "images/local_image_model_store.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include "images/model_folder_layout.h"
#include "inference/private_inference_xpc_transport.h"
#include "platform/app_identity.h"
#include "platform/atomic_file.h"
#include "platform/linux_wording.h"
#include "platform/user_defaults.h"
#include "platform/xdg.h"

namespace velmora::images {
namespace fs = std::filesystem;

LocalImageModelInstallError LocalImageModelInstallError::unzipFailed(std::int32_t status, const std::string& output) {
    const auto first = output.find_first_not_of(" \t\r\n\v\f");
    const auto last = output.find_last_not_of(" \t\r\n\v\f");
    const std::string trimmed = first == std::string::npos ? "" : output.substr(first, last - first + 1);
    return {Kind::unzipFailed, trimmed.empty() ? "The image model package could not be unpacked. ditto exited with " +
                                                     std::to_string(status) + "."
                                               : "The image model package could not be unpacked. " + trimmed};
}
LocalImageModelInstallError LocalImageModelInstallError::unsupportedPlatform() {
    return {Kind::unsupportedPlatform, platform::linuxWording("Local image generation is available in the Mac app first.")};
}
LocalImageModelInstallError LocalImageModelInstallError::missingDownloadedPackage() {
    return {Kind::missingDownloadedPackage, "The downloaded image model package could not be found."};
}
LocalImageModelInstallError LocalImageModelInstallError::missingCoreMLResources() {
    return {Kind::missingCoreMLResources,
            platform::linuxWording("The image model package did not contain the Core ML files Velmora Local needs.")};
}

LocalImageModelStore::LocalImageModelStore(platform::UserDefaults& defaults,
                                           std::optional<fs::path> applicationSupport)
    : defaults_(defaults),
      applicationSupport_(applicationSupport ? *applicationSupport : platform::xdg::applicationSupportFolder()),
      imageModels_(applicationSupport_ / "ImageModels") {}

std::string LocalImageModelStore::activeModelKey() { return platform::bundleScoped(".active-local-image-model-id"); }

LocalImageModelDescriptor LocalImageModelStore::descriptor() const {
    if (const auto id = defaults_.string(activeModelKey())) {
        for (const auto& entry : LocalImageModelDescriptor::catalog())
            if (entry.id == *id) return entry;
    }
    return LocalImageModelDescriptor::recommended();
}

LocalImageModelStatus LocalImageModelStore::status(const LocalImageModelDescriptor& descriptor) const {
    const fs::path folder = imageModels_ / descriptor.packageFolderName;
    if (containsPipelineResources(folder)) return LocalImageModelStatus::ready(descriptor, folder);
    return LocalImageModelStatus::notInstalled(descriptor);
}

bool LocalImageModelStore::containsPipelineResources(const fs::path& folder) {
    std::error_code error;
    for (const std::string_view file : {layout::kModelIndex, layout::kSchedulerConfig, layout::kVocabulary,
                                        layout::kMerges, layout::kTextEncoderConfig, layout::kUNetConfig,
                                        layout::kVaeConfig})
        if (!fs::exists(folder / fs::path(std::string(file)), error)) return false;
    for (const std::string_view component : {"text_encoder", "unet", "vae"})
        if (!layout::weightsFile(folder, component)) return false;
    return true;
}

std::optional<fs::path> LocalImageModelStore::resolvedResourcesURL(const fs::path& root,
                                                                   const std::string& preferredFolderName) {
    if (!preferredFolderName.empty() && containsPipelineResources(root / preferredFolderName))
        return root / preferredFolderName;
    if (containsPipelineResources(root)) return root;
    std::error_code error;
    std::vector<fs::path> folders;
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    if (error) return std::nullopt;
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        const auto name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(error) && !it->is_symlink(error)) folders.push_back(it->path());
    }
    // A sorted order makes the pick the same on every machine.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders)
        if (containsPipelineResources(folder)) return folder;
    return std::nullopt;
}

void LocalImageModelStore::unzipPackage(const fs::path& archivePath, const fs::path& destination) {
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_disk_new(), archive_write_free);
    archive_read_support_format_zip(reader.get());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_NO_OVERWRITE);
    const auto fail = [](archive* a, int status, const std::string& fallback) {
        const char* text = archive_error_string(a);
        throw LocalImageModelInstallError::unzipFailed(status, text ? text : fallback);
    };
    int status = archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16);
    if (status != ARCHIVE_OK) fail(reader.get(), status, "");
    for (;;) {
        archive_entry* entry = nullptr;
        status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) fail(reader.get(), status, "");
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        const fs::path relative(name);
        const bool escapes = name.empty() || relative.is_absolute() ||
                             std::any_of(relative.begin(), relative.end(), [](const fs::path& p) { return p == ".."; });
        const auto type = archive_entry_filetype(entry);
        if (escapes || (type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry))
            throw LocalImageModelInstallError::unzipFailed(1, "The archive entry " + name + " is not allowed.");
        archive_entry_set_pathname(entry, (destination / relative).c_str());
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0700 : 0600);
        status = archive_write_header(writer.get(), entry);
        if (status != ARCHIVE_OK) fail(writer.get(), status, "");
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while ((status = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK)
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                fail(writer.get(), ARCHIVE_FATAL, "");
        if (status != ARCHIVE_EOF) fail(reader.get(), status, "");
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) fail(writer.get(), ARCHIVE_FATAL, "");
    }
}

fs::path LocalImageModelStore::installDownloadedModelPackage(const fs::path& package,
                                                             const LocalImageModelDescriptor& descriptor) {
    std::error_code error;
    if (!fs::exists(package, error)) throw LocalImageModelInstallError::missingDownloadedPackage();
    platform::createPrivateDirectories(imageModels_);
    // The work folder sits beside the models folder so the final move stays on one disk.
    const fs::path work = applicationSupport_ / ("TolvaImageModel-" + inference::PrivateInferenceXPCTransport::newRequestID());
    platform::createPrivateDirectories(work);
    struct Cleanup {
        fs::path work, package;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(work, ignored);
            fs::remove_all(package, ignored);
        }
    } cleanup{work, package};

    fs::path unpacked = work;
    if (fs::is_directory(package, error)) {
        unpacked = work / "package";
        fs::rename(package, unpacked);
    } else {
        unzipPackage(package, work);
    }
    const auto resources = resolvedResourcesURL(unpacked, descriptor.packageFolderName);
    if (!resources) throw LocalImageModelInstallError::missingCoreMLResources();
    const fs::path destination = imageModels_ / descriptor.packageFolderName;
    if (fs::exists(fs::symlink_status(destination))) fs::remove_all(destination);
    platform::createPrivateDirectories(destination.parent_path());
    fs::rename(*resources, destination);
    // Backup tools that honour cache tags skip the model, which can be downloaded again.
    std::ofstream(imageModels_ / "CACHEDIR.TAG") << "Signature: 8a477f597d28d172789f06886806bc55\n";
    defaults_.set(activeModelKey(), descriptor.id);
    return destination;
}

}  // namespace velmora::images
