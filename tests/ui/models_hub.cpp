#include "models_hub.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include "test_support/model_file_bytes.h"


namespace velmora::ui::test {
namespace {

using velmora::test::RecordedRequest;
using velmora::test::Reply;

// The hub's search answer ("full=true") with one public GGUF repository.
const char* const kSearchAnswer = R"([
  {"id": "google/gemma-3-1b-it-qat-q4_0-gguf", "gated": false, "private": false, "downloads": 5000, "likes": 20,
   "lastModified": "2025-03-01T10:00:00.000Z", "pipeline_tag": "text-generation", "library_name": "gguf",
   "tags": ["gguf", "gemma3"], "gguf": {"architecture": "gemma3", "context_length": 32768},
   "siblings": [{"rfilename": "gemma-3-1b-it-q4_0.gguf"}, {"rfilename": "README.md"}]}
])";

const char* const kTreeAnswer = R"([
  {"type": "file", "oid": "a", "size": 134, "path": "gemma-3-1b-it-q4_0.gguf", "lfs": {"oid": "b", "size": 1000000000, "pointerSize": 134}}
])";

}  // namespace

std::string modelBytes(std::size_t size) { return velmora::test::modelFileBytes(size); }

ModelsHub::ModelsHub()
    : server_(std::make_unique<velmora::test::LocalHTTPSServer>([this](const RecordedRequest& r) { return answer(r); })) {}

ModelsHub::~ModelsHub() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    released_.notify_all();
    server_.reset();
}

velmora::models::ModelHubSettings ModelsHub::settings() const {
    velmora::models::ModelHubSettings settings;
    settings.hubBaseURL = server_->baseURL();
    settings.fileHosts = {"localhost"};
    settings.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    settings.connectTimeout = std::chrono::milliseconds(10'000);
    settings.idleTimeout = std::chrono::seconds(30);
    return settings;
}

std::string ModelsHub::pathOf(const inference::LocalModelDescriptor& descriptor) {
    const std::string url = descriptor.downloadURL.value_or("");
    const std::string base(inference::kModelHubBaseURL);
    const std::string path = url.starts_with(base) ? url.substr(base.size()) : url;
    return path.substr(0, path.find('?'));
}

void ModelsHub::serve(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(bytes);
}

void ModelsHub::serve(const inference::LocalModelDescriptor& descriptor, std::string bytes) {
    serve(pathOf(descriptor), std::move(bytes));
}

void ModelsHub::serveUnder(const std::string& prefix, std::string bytes) {
    std::lock_guard lock(mutex_);
    folders_[prefix] = std::move(bytes);
}

void ModelsHub::serveFolder(const std::string& prefix, const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    diskFolders_[prefix] = folder;
}

void ModelsHub::refuse(const inference::LocalModelDescriptor& descriptor) {
    std::lock_guard lock(mutex_);
    files_.erase(pathOf(descriptor));
}

void ModelsHub::holdAt(std::size_t offset) {
    std::lock_guard lock(mutex_);
    holdAt_ = offset;
}

void ModelsHub::release() {
    {
        std::lock_guard lock(mutex_);
        holdAt_.reset();
    }
    released_.notify_all();
}

void ModelsHub::pace(std::chrono::milliseconds perPiece) {
    std::lock_guard lock(mutex_);
    pace_ = perPiece;
}

Reply ModelsHub::answer(const RecordedRequest& request) {
    const std::string& target = request.target;
    if (target.starts_with("/api/models?")) return Reply(200, kSearchAnswer);
    if (target == std::string("/api/models/") + kDiscoveredRepository + "/tree/main?recursive=true") {
        return Reply(200, kTreeAnswer);
    }
    const std::string path = target.substr(0, target.find('?'));
    std::lock_guard lock(mutex_);
    std::optional<std::string> bytes;
    if (const auto found = files_.find(path); found != files_.end()) bytes = found->second;
    for (const auto& [prefix, content] : folders_) {
        if (!bytes && path.starts_with(prefix)) bytes = content;
    }
    for (const auto& [prefix, folder] : diskFolders_) {
        if (bytes || !path.starts_with(prefix)) continue;
        std::string file = path.substr(prefix.size());
        if (const auto at = file.find(".fp16"); at != std::string::npos) file.erase(at, 5);
        if (file == "tokenizer/special_tokens_map.json") {
            bytes = "{}";
            continue;
        }
        std::ifstream in(folder / file, std::ios::binary);
        if (in) bytes = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!bytes) return Reply(404, "{}");
    Reply reply(200, *bytes);
    reply.contentType = "application/octet-stream";
    // A transfer waits at the hold, for as long as the test keeps it.
    reply.gate = [this](std::size_t offset) {
        std::unique_lock lock(mutex_);
        if (offset > 0 && pace_.count() > 0) released_.wait_for(lock, pace_, [&] { return closing_; });
        released_.wait(lock, [&] { return closing_ || !holdAt_ || offset < *holdAt_; });
        return !closing_;
    };
    return reply;
}

}  // namespace velmora::ui::test
