#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecontext/life_context_service.h"

// Files the reader tests (and the benchmark) make: text files, JPEGs with and without
// EXIF, and browser history databases with the browsers' own schemas.
namespace velmora::lifecontext::test {

void writeFile(const std::filesystem::path& file, std::string_view bytes);

// A small JPEG; with exifDateTime ("2026:03:14 09:30:00") it carries an EXIF block with
// that capture time and the pixel size; with xmp, an XMP packet.
// offsetTimeOriginal ("+07:00") and orientation (1...8) are written when given.
std::string jpegBytes(std::optional<std::string> exifDateTime, int width = 4, int height = 3, std::string xmp = {},
                      std::string offsetTimeOriginal = {}, int orientation = 0);

struct HistoryRow {
    std::string url;  // empty writes NULL
    double time = 0;  // in the browser's own time base
};
// Chromium's urls/visits or Firefox's moz_places/moz_historyvisits, in WAL mode when wal is
// set (the connection is left open so the rows stay in the -wal file: close it with
// closeHeldDatabases()).
void writeChromiumHistory(const std::filesystem::path& file, const std::vector<HistoryRow>& rows, bool wal = false);
void writeFirefoxHistory(const std::filesystem::path& file, const std::vector<HistoryRow>& rows, bool wal = false);
void closeHeldDatabases();

// Microseconds since 1601 (Chromium) and since 1970 (Firefox) of a time in seconds since 1970.
double chromiumTime(double unixSeconds);
double firefoxTime(double unixSeconds);

}  // namespace velmora::lifecontext::test

namespace velmora::lifecontext::test {

// A home folder whose calendar (.ics in Evolution's folder), contacts (.vcf), local mail
// (an Evolution Maildir inbox) and pictures (two JPEGs with EXIF dates) the service reads,
// dated around now; returns the locations that read it.
struct FixtureHome {
    std::filesystem::path home;
    std::string calendarEvent = "Dinner with Ann";
    std::string reminder = "Call the plumber";
    std::string contact = "Ann Lee";
    std::string correspondent = "Ben Ode";
};
FixtureHome writeFixtureHome(const std::filesystem::path& home, std::chrono::system_clock::time_point now);
// The service's locations for a home folder under root (root/home), copies in root/cache.
LifeContextLocations homeLocations(const std::filesystem::path& root);

}  // namespace velmora::lifecontext::test
