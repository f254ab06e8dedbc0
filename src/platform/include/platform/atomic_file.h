#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Files of the application: written so that a crash at any moment leaves the complete
// old or the complete new file, never a partial one; files 0600 and folders 0700.
// File-system failures throw std::filesystem::filesystem_error naming the path.
namespace velmora::platform {

// Creates folder and every missing parent with mode 0700; an existing folder is fine.
void createPrivateDirectories(const std::filesystem::path& folder);

// Reads a whole file.
std::string readFile(const std::filesystem::path& path);

// Which file is at a path: a rewrite (always a rename) or a removal changes it. A copy kept in
// memory is current while its file's stamp is unchanged.
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};
// None when nothing is there.
std::optional<FileStamp> fileStampOf(const std::filesystem::path& path);

// Writes into a fresh temporary file beside the target (".<name>.tmp-XXXXXX"); commit()
// makes it the target. A writer destroyed before commit() removes its temporary file,
// leaving the target untouched. The writer holds an exclusive lock on its temporary file
// while it lives, so a file left by a killed writer can be told from one being written.
class AtomicFileWriter final {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view data);
    // Flushes the data to the disk; the temporary file can then be read back and checked.
    void sync();
    const std::filesystem::path& temporaryPath() const { return temporary_; }
    // Syncs if needed, renames over the target and syncs the folder.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool synced_ = false;
    bool committed_ = false;
};

// The whole sequence in one call, mode 0600.
void writeFileAtomically(const std::filesystem::path& target, std::string_view data);

// Removes the temporary files beside target that no writer holds (left by a writer that
// was killed or lost power); ones a live writer holds stay. Returns how many were removed.
std::size_t removeAbandonedTemporaryFiles(const std::filesystem::path& target);
// Removes every temporary file beside target, held or not: a writer still busy then fails
// to commit instead of bringing back data that was deleted.
std::size_t removeTemporaryFiles(const std::filesystem::path& target);

}  // namespace velmora::platform
