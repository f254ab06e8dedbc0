#include "export_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <vector>

namespace velmora::vault::export_files {
namespace {

namespace fs = std::filesystem;
using Error = LocalExportImportError;

// Counts what is read against the per-file and the running total limits.
class LimitedBuffer final : public std::streambuf {
public:
    using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
    LimitedBuffer(Source source, const LocalExportReadLimits& limits, std::uint64_t& total)
        : source_(std::move(source)), limits_(limits), total_(total) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::ptrdiff_t count = source_(buffer_.data(), buffer_.size());
        if (count < 0) throw Error(Error::Kind::malformedArchive);
        if (count == 0) return traits_type::eof();
        read_ += static_cast<std::uint64_t>(count);
        total_ += static_cast<std::uint64_t>(count);
        if (read_ > limits_.maxEntryBytes || total_ > limits_.maxTotalBytes) throw Error(Error::Kind::archiveTooLarge);
        setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
        return traits_type::to_int_type(*gptr());
    }

private:
    Source source_;
    const LocalExportReadLimits& limits_;
    std::uint64_t& total_;
    std::uint64_t read_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

void visitLimited(const std::string& path, LimitedBuffer::Source source, const LocalExportReadLimits& limits,
                  std::uint64_t& total, Date modifiedAt, const Visit& visit) {
    LimitedBuffer buffer(std::move(source), limits, total);
    std::istream stream(&buffer);
    stream.exceptions(std::ios::badbit);
    try {
        visit(path, stream, modifiedAt);
    } catch (const std::ios_base::failure&) {
        // The stream turns the buffer's own error into a failure; the buffer threw one of
        // ours, which iostreams swallowed. Treat it as unreadable data.
        throw Error(Error::Kind::malformedArchive);
    }
}

bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

Date fromTimeT(std::time_t seconds) { return std::chrono::system_clock::from_time_t(seconds); }

}  // namespace

std::string_view baseName(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lowerExtension(std::string_view path) {
    std::string_view name = baseName(path);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string readAll(std::istream& contents) {
    std::string text;
    std::array<char, 1 << 16> chunk{};
    while (contents.read(chunk.data(), chunk.size()) || contents.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(contents.gcount()));
    }
    return text;
}

void readZipArchive(const fs::path& zip, const LocalExportReadLimits& limits, const Wants& wants, const Visit& visit) {
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    if (!reader) throw Error(Error::Kind::unreadableFile);
    // The central directory is required: a ZIP cut short anywhere, even after its last
    // entry, is refused instead of half-read.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), zip.c_str(), 1 << 16) != ARCHIVE_OK) {
        std::error_code ec;
        if (!fs::is_regular_file(zip, ec)) throw Error(Error::Kind::unreadableFile);
        throw Error(Error::Kind::malformedArchive);
    }
    std::uint64_t entries = 0;
    std::uint64_t total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) throw Error(Error::Kind::malformedArchive);
        if (++entries > limits.maxEntries) throw Error(Error::Kind::archiveTooLarge);
        const char* rawName = archive_entry_pathname(entry);
        std::string path = rawName ? rawName : "";
        if (!isSafeRelativePath(path)) throw Error(Error::Kind::unsafeArchiveEntry);
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr) {
            throw Error(Error::Kind::unsafeArchiveEntry);
        }
        auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) continue;
        if (type != AE_IFREG) throw Error(Error::Kind::unsafeArchiveEntry);
        if (!wants(path)) continue;
        if (archive_entry_size_is_set(entry) &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxEntryBytes) {
            throw Error(Error::Kind::archiveTooLarge);
        }
        Date modifiedAt = fromTimeT(archive_entry_mtime(entry));
        archive* handle = reader.get();
        visitLimited(
            path,
            [handle](char* buffer, std::size_t size) {
                auto count = archive_read_data(handle, buffer, size);
                return static_cast<std::ptrdiff_t>(count);
            },
            limits, total, modifiedAt, visit);
    }
}

void readFolder(const fs::path& folder, const LocalExportReadLimits& limits, const Wants& wants, const Visit& visit) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) throw Error(Error::Kind::unreadableFile);
    std::vector<fs::path> files;
    std::uint64_t entries = 0;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, ec);
    if (ec) throw Error(Error::Kind::unreadableFile);
    for (; walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
        if (ec) throw Error(Error::Kind::unreadableFile);
        if (++entries > limits.maxEntries) throw Error(Error::Kind::archiveTooLarge);
        auto status = walk->symlink_status(ec);
        if (fs::is_symlink(status)) throw Error(Error::Kind::unsafeArchiveEntry);
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) throw Error(Error::Kind::unsafeArchiveEntry);
        files.push_back(walk->path());
    }
    std::sort(files.begin(), files.end());
    std::uint64_t total = 0;
    for (const auto& file : files) {
        std::string relative = fs::relative(file, folder).generic_string();
        if (!wants(relative)) continue;
        auto size = fs::file_size(file, ec);
        if (!ec && size > limits.maxEntryBytes) throw Error(Error::Kind::archiveTooLarge);
        std::ifstream input(file, std::ios::binary);
        if (!input) throw Error(Error::Kind::unreadableFile);
        struct stat info {};
        Date modifiedAt = ::stat(file.c_str(), &info) == 0 ? fromTimeT(info.st_mtime) : Date{};
        visitLimited(
            relative,
            [&input](char* buffer, std::size_t size) -> std::ptrdiff_t {
                input.read(buffer, static_cast<std::streamsize>(size));
                if (input.bad()) return -1;
                return static_cast<std::ptrdiff_t>(input.gcount());
            },
            limits, total, modifiedAt, visit);
    }
}

void readPlainFile(const fs::path& file, const LocalExportReadLimits& limits, const Visit& visit) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw Error(Error::Kind::unreadableFile);
    std::ifstream input(file, std::ios::binary);
    if (!input) throw Error(Error::Kind::unreadableFile);
    struct stat info {};
    Date modifiedAt = ::stat(file.c_str(), &info) == 0 ? fromTimeT(info.st_mtime) : Date{};
    std::uint64_t total = 0;
    visitLimited(
        file.filename().string(),
        [&input](char* buffer, std::size_t size) -> std::ptrdiff_t {
            input.read(buffer, static_cast<std::streamsize>(size));
            if (input.bad()) return -1;
            return static_cast<std::ptrdiff_t>(input.gcount());
        },
        limits, total, modifiedAt, visit);
}

}  // namespace velmora::vault::export_files
