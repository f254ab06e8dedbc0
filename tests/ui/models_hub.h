#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "inference/local_model_descriptor.h"
#include "models/model_hub_settings.h"
#include "test_support/local_https_server.h"

namespace velmora::ui::test {

// A local model hub for the models page: the catalog's addresses on the built-in hub are
// asked of it (as with HF_ENDPOINT), so catalog rows download from here. It serves the files
// it is given, answers 404 to the rest, can hold a transfer half-way, and lists one public
// GGUF repository for discovery.
class ModelsHub {
public:
    ModelsHub();
    ~ModelsHub();

    velmora::models::ModelHubSettings settings() const;
    std::string baseURL() const { return server_->baseURL(); }
    const velmora::test::LocalHTTPSServer& server() const { return *server_; }

    // The bytes of a path ("/<repository>/resolve/main/<file>") or of a catalog model's file.
    void serve(const std::string& path, std::string bytes);
    void serve(const inference::LocalModelDescriptor& descriptor, std::string bytes);
    // Every file under a path prefix answers with these bytes (an image model's folder).
    void serveUnder(const std::string& prefix, std::string bytes);
    // Files under a path prefix come from a model folder in the diffusers layout, as the hub
    // publishes it (half-precision names, a special tokens map).
    void serveFolder(const std::string& prefix, const std::filesystem::path& folder);
    void refuse(const inference::LocalModelDescriptor& descriptor);
    // Transfers of served files stop at this offset until released (or the hub goes away).
    void holdAt(std::size_t offset);
    void release();
    // Each piece of a served file after the first waits this long: a slow server.
    void pace(std::chrono::milliseconds perPiece);

    static std::string pathOf(const inference::LocalModelDescriptor& descriptor);
    // The discovery listing's one file, and its path on the hub.
    static constexpr const char* kDiscoveredRepository = "google/gemma-3-1b-it-qat-q4_0-gguf";
    static constexpr const char* kDiscoveredFile = "gemma-3-1b-it-q4_0.gguf";

private:
    velmora::test::Reply answer(const velmora::test::RecordedRequest& request);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> folders_;
    std::map<std::string, std::filesystem::path> diskFolders_;
    std::optional<std::size_t> holdAt_;
    std::chrono::milliseconds pace_{0};
    bool closing_ = false;
    std::unique_ptr<velmora::test::LocalHTTPSServer> server_;
};

// A file of the given size whose bytes tell their own position apart.
std::string modelBytes(std::size_t size);

}  // namespace velmora::ui::test
