#pragma once
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "vault/local_export_import.h"

// Reading the files of an export without extracting anything to disk.
namespace velmora::vault::export_files {

// Which files to open, by their path inside the export ("a/b/conversations.json").
using Wants = std::function<bool(std::string_view path)>;
// Receives each wanted file once, as a stream whose reads enforce the limits (they throw
// LocalExportImportError). A file may be left partly read.
using Visit = std::function<void(const std::string& path, std::istream& contents, Date modifiedAt)>;

// Every entry is checked: an absolute path, a ".." component, a link or a special file
// refuses the whole archive (unsafeArchiveEntry); so do sizes over the limits
// (archiveTooLarge) and any read error (malformedArchive).
void readZipArchive(const std::filesystem::path& zip, const LocalExportReadLimits& limits, const Wants& wants,
                    const Visit& visit);
// The same walk over an unpacked folder; links inside it are refused.
void readFolder(const std::filesystem::path& folder, const LocalExportReadLimits& limits, const Wants& wants,
                const Visit& visit);

// The whole stream as text (the stream's own limits apply).
std::string readAll(std::istream& contents);
// Plain files opened with the same limits as archive entries, counted together; each is
// named by its file name.
void readPlainFiles(const std::vector<std::filesystem::path>& files, const LocalExportReadLimits& limits,
                    const Visit& visit);

// Final component of an export path, and its lower-cased extension without the dot.
std::string_view baseName(std::string_view path);
std::string lowerExtension(std::string_view path);

}  // namespace velmora::vault::export_files
