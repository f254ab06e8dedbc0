#include "export_files.h"

#include "platform/outside_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <optional>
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
        if (limits_.stop.stop_requested()) throw Error(Error::Kind::cancelled);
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

// Entry names are UTF-8 (flagged so or not) whatever the process locale: libarchive converts
// names to the locale's character set, which under the C locale fails for any non-ASCII
// name. The locale is switched for this thread only, while the archive is read.
class ThreadUTF8Locale {
public:
    ThreadUTF8Locale() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_ = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
            if (locale_ != static_cast<locale_t>(0)) break;
        }
        if (locale_ != static_cast<locale_t>(0)) previous_ = ::uselocale(locale_);
    }
    ~ThreadUTF8Locale() {
        if (locale_ == static_cast<locale_t>(0)) return;
        ::uselocale(previous_);
        ::freelocale(locale_);
    }
    ThreadUTF8Locale(const ThreadUTF8Locale&) = delete;
    ThreadUTF8Locale& operator=(const ThreadUTF8Locale&) = delete;

private:
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

Date fromTimeT(std::time_t seconds) { return Date{std::chrono::seconds(seconds)}; }

// Tells the watcher how far the read is, once per percent (at most a megabyte, at least 64 KiB)
// and at the end.
class ReadProgress {
public:
    ReadProgress(const LocalExportReadLimits& limits, std::uint64_t total)
        : limits_(limits), total_(total),
          step_(std::clamp<std::uint64_t>(total / 100, std::uint64_t{64} << 10, std::uint64_t{1} << 20)) {}
    void report(std::uint64_t done) {
        if (!limits_.onProgress) return;
        done = std::min(done, total_);
        if (done < reported_ + step_ && done != total_) return;
        if (done == reported_ && sent_) return;
        reported_ = done;
        sent_ = true;
        limits_.onProgress(done, total_);
    }
    void checkStop() const {
        if (limits_.stop.stop_requested()) throw Error(Error::Kind::cancelled);
    }

private:
    const LocalExportReadLimits& limits_;
    std::uint64_t total_;
    std::uint64_t step_;
    std::uint64_t reported_ = 0;
    bool sent_ = false;
};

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
    ThreadUTF8Locale utf8;
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    if (!reader) throw Error(Error::Kind::unreadableFile);
    // The central directory is required: a ZIP cut short anywhere, even after its last
    // entry, is refused instead of half-read.
    archive_read_support_format_zip_seekable(reader.get());
    // Opened here, not by libarchive, so a FIFO or device in the archive's place is refused at
    // once; the archive itself is not size-capped (its entries are).
    std::optional<platform::OutsideFile> file;
    try {
        file.emplace(platform::OutsideFile::open(zip, std::numeric_limits<std::uint64_t>::max()));
    } catch (const platform::OutsideFileError&) {
        throw Error(Error::Kind::unreadableFile);
    }
    if (archive_read_open_fd(reader.get(), file->descriptor(), 1 << 16) != ARCHIVE_OK) throw Error(Error::Kind::malformedArchive);
    struct stat info {};
    ReadProgress progress(limits, ::fstat(file->descriptor(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0);
    std::uint64_t entries = 0;
    std::uint64_t total = 0;
    for (;;) {
        progress.checkStop();
        archive_entry* entry = nullptr;
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) throw Error(Error::Kind::malformedArchive);
        progress.report(static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_filter_bytes(reader.get(), -1))));
        if (++entries > limits.maxEntries) throw Error(Error::Kind::archiveTooLarge);
        const char* rawName = archive_entry_pathname_utf8(entry);
        if (!rawName) rawName = archive_entry_pathname(entry);
        // A name that cannot be read is damage, not an attempt to escape.
        if (!rawName) throw Error(Error::Kind::malformedArchive);
        std::string path = rawName;
        if (!isSafeRelativePath(path)) throw Error(Error::Kind::unsafeArchiveEntry);
        if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
            archive_entry_hardlink_utf8(entry) != nullptr || archive_entry_symlink_utf8(entry) != nullptr) {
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
            [handle, &progress](char* buffer, std::size_t size) {
                auto count = archive_read_data(handle, buffer, size);
                progress.report(static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_filter_bytes(handle, -1))));
                return static_cast<std::ptrdiff_t>(count);
            },
            limits, total, modifiedAt, visit);
    }
    progress.report(std::numeric_limits<std::uint64_t>::max());
}

namespace {

// A file on disk read as an entry named `name`, counted against the running total.
void readDiskFile(const fs::path& file, const std::string& name, const LocalExportReadLimits& limits,
                  std::uint64_t& total, ReadProgress& progress, const Visit& visit) {
    std::optional<platform::OutsideFile> input;
    try {
        input.emplace(platform::OutsideFile::open(file, limits.maxEntryBytes));
    } catch (const platform::OutsideFileError& error) {
        if (error.kind() == platform::OutsideFileError::Kind::tooLarge) throw Error(Error::Kind::archiveTooLarge);
        throw Error(Error::Kind::unreadableFile);
    }
    struct stat info {};
    Date modifiedAt = ::fstat(input->descriptor(), &info) == 0 ? fromTimeT(info.st_mtime) : Date{};
    visitLimited(
        name,
        [&input, &progress, &total](char* buffer, std::size_t size) -> std::ptrdiff_t {
            try {
                auto count = static_cast<std::ptrdiff_t>(input->read(buffer, size));
                progress.report(total + static_cast<std::uint64_t>(count));
                return count;
            } catch (const platform::OutsideFileError&) {
                return -1;
            }
        },
        limits, total, modifiedAt, visit);
}

}  // namespace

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
    // The total counts the files wanted before any is read; a file the read later passes
    // over still ends the progress at its total.
    std::uint64_t expected = 0;
    for (const auto& file : files) {
        std::error_code sizeError;
        auto size = fs::file_size(file, sizeError);
        if (!sizeError && wants(fs::relative(file, folder).generic_string())) expected += size;
    }
    ReadProgress progress(limits, expected);
    std::uint64_t total = 0;
    for (const auto& file : files) {
        progress.checkStop();
        std::string relative = fs::relative(file, folder).generic_string();
        if (wants(relative)) readDiskFile(file, relative, limits, total, progress, visit);
    }
    progress.report(expected);
}

void readPlainFiles(const std::vector<fs::path>& files, const LocalExportReadLimits& limits, const Visit& visit) {
    std::uint64_t expected = 0;
    for (const auto& file : files) {
        std::error_code ec;
        auto size = fs::file_size(file, ec);
        if (!ec) expected += size;
    }
    ReadProgress progress(limits, expected);
    std::uint64_t total = 0;
    for (const auto& file : files) {
        progress.checkStop();
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) throw Error(Error::Kind::unreadableFile);
        readDiskFile(file, file.filename().string(), limits, total, progress, visit);
    }
    progress.report(expected);
}

}  // namespace velmora::vault::export_files
