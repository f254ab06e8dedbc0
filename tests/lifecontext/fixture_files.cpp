#include "fixture_files.h"

#include <libexif/exif-data.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace velmora::lifecontext::test {
namespace {

std::vector<sqlite3*>& held() {
    static std::vector<sqlite3*> databases;
    return databases;
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "sqlite error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

void writeHistory(const std::filesystem::path& file, const std::vector<HistoryRow>& rows, bool wal, const char* schema,
                  const char* insertURL, const char* insertVisit) {
    std::filesystem::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    if (wal) {
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA wal_autocheckpoint=0");
    }
    exec(db, schema);
    exec(db, "BEGIN");
    sqlite3_stmt* url = nullptr;
    sqlite3_stmt* visit = nullptr;
    sqlite3_prepare_v2(db, insertURL, -1, &url, nullptr);
    sqlite3_prepare_v2(db, insertVisit, -1, &visit, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sqlite3_bind_int64(url, 1, static_cast<sqlite3_int64>(i + 1));
        if (rows[i].url.empty()) sqlite3_bind_null(url, 2);
        else sqlite3_bind_text(url, 2, rows[i].url.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(url);
        sqlite3_reset(url);
        sqlite3_bind_int64(visit, 1, static_cast<sqlite3_int64>(i + 1));
        sqlite3_bind_double(visit, 2, rows[i].time);
        sqlite3_step(visit);
        sqlite3_reset(visit);
    }
    sqlite3_finalize(url);
    sqlite3_finalize(visit);
    exec(db, "COMMIT");
    if (wal) held().push_back(db);
    else sqlite3_close(db);
}

}  // namespace

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string jpegBytes(std::optional<std::string> exifDateTime, int width, int height, std::string xmp,
                      std::string offsetTimeOriginal, int orientation) {
    std::string out("\xFF\xD8", 2);
    const auto segment = [&](unsigned char marker, const std::string& payload) {
        const std::size_t length = payload.size() + 2;
        out += '\xFF';
        out += static_cast<char>(marker);
        out += static_cast<char>((length >> 8) & 0xFF);
        out += static_cast<char>(length & 0xFF);
        out += payload;
    };
    if (exifDateTime) {
        ExifData* data = exif_data_new();
        exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
        const auto set = [&](ExifIfd ifd, ExifTag tag) {
            ExifEntry* entry = exif_entry_new();
            exif_content_add_entry(data->ifd[ifd], entry);
            exif_entry_initialize(entry, tag);
            exif_entry_unref(entry);
            return entry;
        };
        ExifEntry* date = set(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
        std::memcpy(date->data, exifDateTime->c_str(), std::min<std::size_t>(date->size, exifDateTime->size() + 1));
        ExifEntry* x = set(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
        exif_set_short(x->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(width));
        ExifEntry* y = set(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
        exif_set_short(y->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(height));
        if (orientation) {
            ExifEntry* o = set(EXIF_IFD_0, EXIF_TAG_ORIENTATION);
            exif_set_short(o->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
        }
        if (!offsetTimeOriginal.empty()) {
            ExifEntry* offset = exif_entry_new();
            offset->tag = EXIF_TAG_OFFSET_TIME_ORIGINAL;
            offset->format = EXIF_FORMAT_ASCII;
            offset->components = offsetTimeOriginal.size() + 1;
            offset->size = static_cast<unsigned int>(offset->components);
            offset->data = static_cast<unsigned char*>(calloc(offset->size, 1));
            std::memcpy(offset->data, offsetTimeOriginal.data(), offsetTimeOriginal.size());
            exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], offset);
            exif_entry_unref(offset);
        }
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
        exif_data_save_data(data, &bytes, &size);
        segment(0xE1, std::string(reinterpret_cast<char*>(bytes), size));  // starts with "Exif\0\0"
        free(bytes);
        exif_data_unref(data);
    }
    if (!xmp.empty()) segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/") + '\0' + xmp);
    segment(0xDB, std::string(65, '\x01'));
    out += "\xFF\xD9";
    return out;
}

void writeChromiumHistory(const std::filesystem::path& file, const std::vector<HistoryRow>& rows, bool wal) {
    writeHistory(file, rows, wal,
                 "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR, "
                 "visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL, last_visit_time "
                 "INTEGER NOT NULL DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL);"
                 "CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL, "
                 "from_visit INTEGER, transition INTEGER DEFAULT 0 NOT NULL, segment_id INTEGER, visit_duration "
                 "INTEGER DEFAULT 0 NOT NULL);",
                 "INSERT INTO urls(id, url) VALUES(?, ?)", "INSERT INTO visits(url, visit_time) VALUES(?, ?)");
}

void writeFirefoxHistory(const std::filesystem::path& file, const std::vector<HistoryRow>& rows, bool wal) {
    writeHistory(file, rows, wal,
                 "CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host "
                 "LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER "
                 "DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER, guid TEXT);"
                 "CREATE TABLE moz_historyvisits(id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, "
                 "visit_date INTEGER, visit_type INTEGER, session INTEGER);",
                 "INSERT INTO moz_places(id, url) VALUES(?, ?)",
                 "INSERT INTO moz_historyvisits(place_id, visit_date) VALUES(?, ?)");
}

void closeHeldDatabases() {
    for (auto* db : held()) sqlite3_close(db);
    held().clear();
}

double chromiumTime(double unixSeconds) { return (unixSeconds + 11'644'473'600.0) * 1'000'000.0; }
double firefoxTime(double unixSeconds) { return unixSeconds * 1'000'000.0; }

}  // namespace velmora::lifecontext::test
