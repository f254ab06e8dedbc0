#include "models/model_download_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "hub_connection.h"
#include "models/gguf_architecture.h"
#include "inference/allocated_size.h"
#include "inference/device_capability.h"
#include "inference/local_model_store.h"
#include "platform/crypto.h"
#include "platform/xdg.h"

namespace velmora::models {
namespace fs = std::filesystem;
using detail::HubConnection;
using detail::HubRequest;
using detail::HubResponse;

namespace {

constexpr const char* kFileMediaType = "application/octet-stream";
constexpr double kBytesPerGB = 1073741824.0;
// The leading bytes kept to check a model file's header before it is handed over.
constexpr std::size_t kModelHeaderBytes = 256 * 1024;

// The most a file may grow to: its stated size with a margin for rounded catalog figures, and
// never into the free space the reserve keeps.
struct ByteLimit {
    std::optional<std::uint64_t> stated;  // with its margin
    std::uint64_t space = 0;
    std::uint64_t bytes() const { return stated ? std::min(*stated, space) : space; }
    bool bySpace() const { return !stated || space < *stated; }
};

ByteLimit byteLimit(const inference::LocalModelDescriptor& descriptor, std::optional<std::uint64_t> expectedBytes,
                    double availableGB) {
    ByteLimit limit;
    const double spare = std::max(availableGB - LocalModelStorageBlock::kReserveGB, 0.0) * kBytesPerGB;
    limit.space = static_cast<std::uint64_t>(std::min(spare, 1.8e19));
    std::optional<double> stated;
    if (expectedBytes) stated = static_cast<double>(*expectedBytes);
    else if (descriptor.estimatedStorageGB > 0) stated = descriptor.estimatedStorageGB * kBytesPerGB;
    if (stated) limit.stated = static_cast<std::uint64_t>(std::min(*stated * 1.1 + 16.0 * 1048576.0, 1.8e19));
    return limit;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const auto tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::string newUUID() {
    std::string bytes = platform::crypto::randomBytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

bool isUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "bytes <first>-<last>/<total>"
struct ContentRange {
    std::uint64_t first = 0;
    std::optional<std::uint64_t> total;
};
std::optional<ContentRange> contentRange(const std::string& text) {
    if (!text.starts_with("bytes ")) return std::nullopt;
    const auto dash = text.find('-');
    const auto slash = text.find('/');
    if (dash == std::string::npos || slash == std::string::npos || dash > slash) return std::nullopt;
    const auto first = number(std::string_view(text).substr(6, dash - 6));
    if (!first) return std::nullopt;
    ContentRange range{*first, number(std::string_view(text).substr(slash + 1))};
    return range;
}

void makePrivateFolder(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

// The partial file, written through one descriptor opened 0600.
class PartialFile {
public:
    explicit PartialFile(const fs::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) throw fs::filesystem_error("cannot create the download file", path, std::error_code(errno, std::generic_category()));
    }
    ~PartialFile() { close(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    std::uint64_t size() const { return size_; }
    void restart() {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) fail();
        size_ = 0;
    }
    bool write(std::string_view data) {
        while (!data.empty()) {
            const ssize_t written = ::write(fd_, data.data(), data.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                error_ = errno;
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(written));
            size_ += static_cast<std::uint64_t>(written);
        }
        return true;
    }
    void finish() {
        if (error_ != 0) fail();
        if (::fsync(fd_) != 0) fail();
        close();
    }
    int error() const { return error_; }
    [[noreturn]] void fail() const {
        throw fs::filesystem_error("cannot write the download file", path_,
                                   std::error_code(error_ ? error_ : errno, std::generic_category()));
    }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    fs::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    int error_ = 0;
};

}  // namespace

ModelDownloadError::ModelDownloadError(Kind kind, int statusCode, bool authenticated, const std::string& message)
    : std::runtime_error(message), kind_(kind), statusCode_(statusCode), authenticated_(authenticated) {}

ModelDownloadError ModelDownloadError::httpFailure(int statusCode, bool authenticated) {
    std::string message;
    if ((statusCode == 401 || statusCode == 403) && authenticated) {
        message = "This model is still access-gated for the saved Hugging Face token. Approve access on the source "
                  "page, then try the in-app download again.";
    } else if (statusCode == 401 || statusCode == 403) {
        message = "This model needs a Hugging Face access token before it can download in-app.";
    } else {
        message = "The model download failed with HTTP " + std::to_string(statusCode) + ".";
    }
    return {Kind::httpFailure, statusCode, authenticated, message};
}

ModelDownloadError ModelDownloadError::downloadsUnavailable() {
    return {Kind::downloadsUnavailable, 0, false,
            "This model does not currently support direct download from inside the app."};
}

ModelDownloadError ModelDownloadError::cancelledCleanupFailed() {
    return {Kind::cancelledCleanupFailed, 0, false,
            "Download stopped, but its temporary file could not be cleared. Installed models are unchanged."};
}

ModelDownloadError ModelDownloadError::incompleteFile() {
    return {Kind::incompleteFile, 0, false,
            "The model download ended before the whole file arrived. Try the download again."};
}

ModelDownloadError ModelDownloadError::oversizedFile() {
    return {Kind::oversizedFile, 0, false,
            "The server sent more than the model's size, so the download was stopped. Try the download again."};
}

ModelDownloadError ModelDownloadError::notAModelFile() {
    return {Kind::notAModelFile, 0, false,
            "The server sent something other than the model file, so nothing was installed. Try the download again "
            "later."};
}

namespace {

std::string fileFailureSentence(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT: return "The model file could not be saved because the disk is full.";
        case ENAMETOOLONG: return "The model file could not be saved because its name is too long for this disk.";
        case EACCES:
        case EPERM:
        case EROFS: return "The model file could not be saved because its download folder cannot be written.";
        default: return "The model file could not be saved.";
    }
}

}  // namespace

ModelFileError::ModelFileError(int errorNumber, const std::string& libraryText)
    : ModelDetailedError(fileFailureSentence(errorNumber), errorNumber, libraryText) {}

ModelDownloadService::ModelDownloadService(ModelHubSettings settings, std::optional<fs::path> downloadsRoot)
    : connection_(std::make_unique<HubConnection>(std::move(settings))),
      root_(downloadsRoot ? *downloadsRoot : defaultDownloadsRoot()) {}

ModelDownloadService::~ModelDownloadService() = default;

const std::string& ModelDownloadService::hubBaseURL() const { return connection_->settings().hubBaseURL; }
ModelDownloadService::ModelDownloadService(ModelDownloadService&&) noexcept = default;

fs::path ModelDownloadService::defaultDownloadsRoot() {
    return platform::xdg::applicationCacheFolder() / "Downloads";
}

std::optional<std::string> ModelDownloadService::usableToken(const std::optional<std::string>& token) {
    if (!token) return std::nullopt;
    const auto first = token->find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return std::nullopt;
    const auto last = token->find_last_not_of(" \t\r\n\v\f");
    return token->substr(first, last - first + 1);
}

fs::path ModelDownloadService::download(const inference::LocalModelDescriptor& descriptor,
                                        const std::optional<std::string>& accessToken, const Progress& progress,
                                        std::stop_token stop, std::optional<std::uint64_t> expectedBytes) const {
    if (!descriptor.downloadURL || !inference::isPlainPathComponent(descriptor.fileName)) {
        throw ModelDownloadError::downloadsUnavailable();
    }
    if (stop.stop_requested()) throw ModelWorkCancelled();

    makePrivateFolder(root_);
    const double available = availableStorage_ ? availableStorage_(root_) : inference::availableStorageGB(root_);
    if (auto block = LocalModelStorageBlock::evaluate(descriptor, available)) throw ModelStorageShortage(*block);
    const ByteLimit limit = byteLimit(descriptor, expectedBytes, available);
    const bool isGGUF = endsWithIgnoringCase(descriptor.fileName, ".gguf");
    const fs::path folder = root_ / newUUID();
    makePrivateFolder(folder);
    const fs::path destination = folder / descriptor.fileName;
    const fs::path partial = folder / (descriptor.fileName + ".partial");
    try {
        HubRequest request;
        request.url = *descriptor.downloadURL;
        request.accept = kFileMediaType;
        request.bearerToken = usableToken(accessToken);
        request.timeout = connection_->settings().downloadTimeout;

        PartialFile file(partial);
        std::string header;
        bool overrun = false;
        const auto restart = [&] {
            file.restart();
            header.clear();
        };
        std::optional<std::uint64_t> total;
        long lastReported = -1;
        int resumes = 0;
        const auto retry = [&] { return resumes++ < connection_->settings().maximumResumeAttempts; };
        for (;;) {
            const std::uint64_t resumeAt = file.size();
            request.range = resumeAt > 0 ? std::optional("bytes=" + std::to_string(resumeAt) + "-") : std::nullopt;
            bool started = false;
            bool misplaced = false;
            const auto begin = [&](const HubResponse& head) {
                started = true;
                // Some servers say 200 for a range they did serve; the range header decides.
                if (const auto rangeText = head.header("content-range"); head.status == 206 || rangeText) {
                    const auto range = contentRange(rangeText.value_or(""));
                    if (!range || range->first != resumeAt) return false;
                    if (range->total) total = range->total;
                    return true;
                }
                if (resumeAt > 0) restart();  // the whole file came again
                const auto length = number(head.header("content-length").value_or(""));
                if (length) total = length;
                return true;
            };
            const detail::BodySink sink = [&](const HubResponse& head, std::string_view data) {
                if (!started && !begin(head)) {
                    misplaced = true;
                    return false;
                }
                // An announced or arriving size past the limit ends the transfer before it fills the disk.
                if ((total && *total > limit.bytes()) || data.size() > limit.bytes() - file.size()) {
                    overrun = true;
                    return false;
                }
                if (header.size() < kModelHeaderBytes) header.append(data.substr(0, kModelHeaderBytes - header.size()));
                if (!file.write(data)) return false;
                if (progress && total && *total > 0) {
                    const long permille = static_cast<long>(file.size() * 1000 / *total);
                    if (permille != lastReported) {
                        lastReported = permille;
                        progress(DownloadProgress{file.size(), *total});
                    }
                }
                return true;
            };
            HubResponse response;
            const auto failIfOverrun = [&] {
                if (!overrun) return;
                if (!limit.bySpace()) throw ModelDownloadError::oversizedFile();
                const double needed = static_cast<double>(limit.bytes()) / kBytesPerGB + LocalModelStorageBlock::kReserveGB;
                throw ModelStorageShortage(LocalModelStorageBlock{descriptor, std::max(needed, available + 0.1), available});
            };
            try {
                response = connection_->send(request, stop, &sink);
            } catch (const ModelHubTransportError&) {
                failIfOverrun();
                if (file.error() != 0) file.fail();
                // A dropped connection that brought bytes is picked up where it stopped.
                if (file.size() > resumeAt && retry()) continue;
                throw;
            }
            failIfOverrun();
            if (file.error() != 0) file.fail();
            if (response.status < 200 || response.status >= 300) {
                throw ModelDownloadError::httpFailure(static_cast<int>(response.status), response.authenticated);
            }
            if (misplaced) {
                // The server answered another range than asked: start over once more.
                if (!retry()) throw ModelDownloadError::incompleteFile();
                restart();
                continue;
            }
            if (!started) {
                if (resumeAt > 0 && response.status != 206) restart();
                if (const auto length = number(response.header("content-length").value_or(""))) total = length;
            }
            if (total && file.size() < *total && file.size() > resumeAt && retry()) continue;
            if (total && file.size() != *total) throw ModelDownloadError::incompleteFile();
            break;
        }
        if (expectedBytes && file.size() != *expectedBytes) throw ModelDownloadError::incompleteFile();
        // A mirror's error page answered with 200 is not a model: the runtime's header must be there.
        if (isGGUF && !ggufArchitecture(header)) throw ModelDownloadError::notAModelFile();
        if (progress && total && *total > 0 && lastReported != 1000) progress(DownloadProgress{*total, *total});
        file.finish();
        fs::rename(partial, destination);
    } catch (const fs::filesystem_error& error) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw ModelFileError(error.code().value(), error.what());
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
    if (stop.stop_requested()) {
        std::error_code removal;
        fs::remove_all(folder, removal);
        if (removal) throw ModelDownloadError::cancelledCleanupFailed();
        throw ModelWorkCancelled();
    }
    return destination;
}

ModelAccessCheckResult ModelDownloadService::checkAccess(const inference::LocalModelDescriptor& descriptor,
                                                         const std::optional<std::string>& accessToken,
                                                         std::stop_token stop) const {
    if (!descriptor.downloadURL) throw ModelDownloadError::downloadsUnavailable();
    const auto token = usableToken(accessToken);
    if (!token) return {ModelAccessCheckResult::Kind::gated, std::nullopt};
    HubRequest request;
    request.url = *descriptor.downloadURL;
    request.head = true;
    request.accept = kFileMediaType;
    request.bearerToken = token;
    request.timeout = connection_->settings().accessCheckTimeout;
    const HubResponse response = connection_->send(request, stop);
    const int status = static_cast<int>(response.status);
    if (status >= 200 && status < 300) return {ModelAccessCheckResult::Kind::approved, std::nullopt};
    if (status == 401 || status == 403) return {ModelAccessCheckResult::Kind::gated, std::nullopt};
    if (status < 100) return {ModelAccessCheckResult::Kind::unexpectedResponse, std::nullopt};
    return {ModelAccessCheckResult::Kind::unexpectedResponse, status};
}

std::int64_t ModelDownloadService::temporaryDownloadsSizeBytes(std::stop_token stop) const {
    return inference::tolvaAllocatedSize(root_, stop);
}

void ModelDownloadService::clearTemporaryDownloads() const {
    if (fs::symlink_status(root_).type() == fs::file_type::not_found) return;
    fs::remove_all(root_);
}

void ModelDownloadService::discardCancelledDownload(const fs::path& file) const {
    const fs::path folder = file.lexically_normal().parent_path();
    if (!isUUID(folder.filename().string()) || folder.parent_path() != root_.lexically_normal() ||
        file.lexically_normal().filename().empty()) {
        throw ModelDownloadError::cancelledCleanupFailed();
    }
    if (fs::symlink_status(folder).type() == fs::file_type::not_found) return;
    fs::remove_all(folder);
}

}  // namespace velmora::models
