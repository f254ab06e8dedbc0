#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "inference/local_model_descriptor.h"
#include "models/local_storage_report.h"
#include "models/model_hub_errors.h"
#include "models/model_hub_settings.h"

namespace velmora::models {

namespace detail {
class HubConnection;
}

// Failures of a model download, with the sentences the user reads.
class ModelDownloadError final : public std::runtime_error {
public:
    enum class Kind { httpFailure, downloadsUnavailable, cancelledCleanupFailed, incompleteFile, oversizedFile, notAModelFile };

    static ModelDownloadError httpFailure(int statusCode, bool authenticated);
    static ModelDownloadError downloadsUnavailable();
    static ModelDownloadError cancelledCleanupFailed();
    // The transfer ended with a file of another size than the one announced or expected.
    static ModelDownloadError incompleteFile();
    // The server sent more than the size stated for the file (with a margin).
    static ModelDownloadError oversizedFile();
    // What arrived is not what the file must be (a GGUF file without its header).
    static ModelDownloadError notAModelFile();

    Kind kind() const noexcept { return kind_; }
    int statusCode() const noexcept { return statusCode_; }
    bool authenticated() const noexcept { return authenticated_; }

private:
    ModelDownloadError(Kind kind, int statusCode, bool authenticated, const std::string& message);
    Kind kind_;
    int statusCode_;
    bool authenticated_;
};

// A download refused before it started because the disk lacks the space for it.
class ModelStorageShortage final : public std::runtime_error {
public:
    explicit ModelStorageShortage(LocalModelStorageBlock block)
        : std::runtime_error(block.alertMessage()), block_(std::move(block)) {}
    const LocalModelStorageBlock& block() const noexcept { return block_; }

private:
    LocalModelStorageBlock block_;
};

// The outcome of asking the hub whether a gated file can be fetched with a token.
struct ModelAccessCheckResult {
    enum class Kind { approved, gated, unexpectedResponse };
    Kind kind = Kind::gated;
    std::optional<int> statusCode;  // unexpectedResponse only

    friend bool operator==(const ModelAccessCheckResult&, const ModelAccessCheckResult&) = default;
};

// How far one download has come: bytes on disk of the announced total.
struct DownloadProgress {
    std::uint64_t receivedBytes = 0;
    std::uint64_t totalBytes = 0;
    double fraction() const { return totalBytes == 0 ? 0.0 : double(receivedBytes) / double(totalBytes); }
};

// Moves language-model files from the model hub onto this machine. Each download is written to
// a private partial file in its own folder under the download root and takes its final name
// only once complete and of the announced (and, when given, expected) size. A dropped
// connection is resumed with range requests. Safe to use from several threads at once.
class ModelDownloadService final {
public:
    // Called on the downloading thread with what has arrived; not called when the server gives
    // no length. Calls are spaced at least a thousandth apart.
    using Progress = std::function<void(const DownloadProgress&)>;

    // downloadsRoot: where per-download folders go (default: the cache folder's
    // "TolvaGemmaLocal/Downloads", on the same disk as the models as a rule).
    explicit ModelDownloadService(ModelHubSettings settings = {},
                                  std::optional<std::filesystem::path> downloadsRoot = std::nullopt);
    ~ModelDownloadService();
    ModelDownloadService(ModelDownloadService&&) noexcept;

    static std::filesystem::path defaultDownloadsRoot();
    // The hub's origin these downloads go to (the built-in hub or HF_ENDPOINT).
    const std::string& hubBaseURL() const;
    const std::filesystem::path& downloadsRoot() const { return root_; }

    // Returns <root>/<UUID>/<file name>; the caller owns it (installs it or discards it).
    // Throws ModelStorageShortage before sending anything when the model does not fit in the
    // free space of the download root's disk, and while it arrives when the file would eat into
    // the reserve; oversizedFile when it grows past its stated size (expectedBytes, else the
    // descriptor's estimate) with a margin; notAModelFile for a ".gguf" file without a GGUF
    // header; ModelDownloadError, ModelWorkCancelled,
    // ModelHubTransportError and ModelFileError; on any failure nothing of
    // the download is left.
    std::filesystem::path download(const inference::LocalModelDescriptor& descriptor,
                                   const std::optional<std::string>& accessToken, const Progress& progress,
                                   std::stop_token stop = {},
                                   std::optional<std::uint64_t> expectedBytes = std::nullopt) const;

    // Whether the descriptor's file answers a HEAD request with this token. Throws
    // downloadsUnavailable, ModelWorkCancelled and ModelHubTransportError.
    ModelAccessCheckResult checkAccess(const inference::LocalModelDescriptor& descriptor,
                                       const std::optional<std::string>& accessToken,
                                       std::stop_token stop = {}) const;

    std::int64_t temporaryDownloadsSizeBytes(std::stop_token stop = {}) const;
    // Removes the whole root; a missing root is fine.
    void clearTemporaryDownloads() const;
    // Removes the per-download folder of a file this service returned. Throws
    // cancelledCleanupFailed, deleting nothing, for any other path.
    void discardCancelledDownload(const std::filesystem::path& file) const;

    // Free space in GB of the disk holding a folder (tests stand in a fixed figure).
    using StorageProbe = std::function<double(const std::filesystem::path&)>;
    void setAvailableStorageProbe(StorageProbe probe) { availableStorage_ = std::move(probe); }

    // The token trimmed of white space; absent when nothing is left.
    static std::optional<std::string> usableToken(const std::optional<std::string>& token);

private:
    std::unique_ptr<detail::HubConnection> connection_;
    std::filesystem::path root_;
    StorageProbe availableStorage_;
};

}  // namespace velmora::models
