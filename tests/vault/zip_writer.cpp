#include "zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>

#include <memory>
#include <string>
#include <stdexcept>

namespace velmora::vault::test {

namespace {

// libarchive flags names as UTF-8 when the locale's character set is UTF-8, and writes the
// bytes unmarked under the C locale; the thread's locale is set for the write only.
class ScopedThreadLocale {
public:
    explicit ScopedThreadLocale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))) {
        if (locale_ == static_cast<locale_t>(0)) throw std::runtime_error(std::string("no locale ") + name);
        previous_ = uselocale(locale_);
    }
    ~ScopedThreadLocale() {
        uselocale(previous_);
        freelocale(locale_);
    }

private:
    locale_t locale_;
    locale_t previous_;
};

}  // namespace

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries, ZipNames names) {
    ScopedThreadLocale locale(names == ZipNames::flaggedUTF8 ? "C.UTF-8" : "C");
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(writer.get());
    archive_write_zip_set_compression_deflate(writer.get());
    if (archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK) throw std::runtime_error("zip open");
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_mtime(entry.get(), 1714557600, 0);  // 2024-05-01T10:00:00Z
        if (!e.symlinkTarget.empty()) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.symlinkTarget.c_str());
            archive_entry_set_perm(entry.get(), 0777);
            archive_entry_set_size(entry.get(), 0);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.data.size()));
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) throw std::runtime_error("zip header");
        if (e.symlinkTarget.empty() && !e.data.empty()) {
            archive_write_data(writer.get(), e.data.data(), e.data.size());
        }
    }
    archive_write_close(writer.get());
}

}  // namespace velmora::vault::test
