#include "zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace velmora::vault::test {

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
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
