// Builds every life-context source from generated data: 10,000 calendar events, 4,000
// contacts, 20,000 photos, 50,000 mail headers and 100,000 browser-history rows, and prints
// the time of each read-and-build and the process's peak memory. Goal: under 2 s, 200 MB.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "lifecontext/browser_history_reader.h"
#include "lifecontext/calendar_files.h"
#include "lifecontext/life_context_builder.h"
#include "lifecontext/mail_metadata_reader.h"
#include "lifecontext/photo_library_reader.h"
#include "lifecontext/vcard_contacts.h"

using namespace velmora::lifecontext;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const Date kNow = Date(std::chrono::seconds(1773316800));  // 2026-03-12T12:00:00Z

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of this process (user and system), which a busy machine disturbs less.
double cpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string calendarText(int events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Bench\r\n";
    for (int i = 0; i < events; ++i) {
        const int day = 1 + i % 28, month = 1 + (i / 28) % 4, hour = 8 + i % 10;
        const std::string date = "2026" + two(month) + two(day) + "T" + two(hour);
        text += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "\r\nSUMMARY:Meeting " + std::to_string(i % 300) +
                "\r\nDTSTART:" + date + "0000Z\r\nDTEND:" + date + "3000Z\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

std::string contactsText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c" + std::to_string(i) + "\r\nFN:Person " + std::to_string(i) +
                "\r\nN:" + std::to_string(i) + ";Person;;;\r\nNICKNAME:P" + std::to_string(i) + "\r\nORG:Company " +
                std::to_string(i % 50) + "\r\nTEL:+1 555 01" + std::to_string(i % 100) + "\r\nitem1.X-ABRELATEDNAMES:Friend " +
                std::to_string(i) + "\r\nitem1.X-ABLabel:_$!<Friend>!$_\r\nBDAY:--" + two(1 + i % 12) + two(1 + i % 28) +
                "\r\nEND:VCARD\r\n";
    return text;
}

// A JPEG that holds only an EXIF block with DateTimeOriginal.
std::string jpeg(const std::string& dateTime) {
    std::string tiff("II*\0\x08\0\0\0", 8);
    const auto u16 = [&](unsigned v) { tiff += static_cast<char>(v & 0xFF); tiff += static_cast<char>(v >> 8); };
    const auto u32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) tiff += static_cast<char>((v >> (8 * i)) & 0xFF); };
    u16(1);                    // IFD0: one entry, the Exif IFD pointer
    u16(0x8769); u16(4); u32(1); u32(26);
    u32(0);
    u16(1);                    // Exif IFD at 26: DateTimeOriginal
    u16(0x9003); u16(2); u32(20); u32(44);
    u32(0);
    tiff += dateTime;
    tiff += '\0';
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2;
    std::string out("\xFF\xD8\xFF\xE1", 4);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    return out + payload + "\xFF\xD9";
}

std::string mboxText(int messages) {
    std::string text;
    static const char* months[] = {"Jan", "Feb", "Mar"};
    for (int i = 0; i < messages; ++i) {
        const int day = 1 + i % 28;
        const std::string date = "Mon, " + std::to_string(day) + " " + months[i % 3] + " 2026 10:" + two(i % 60) + ":00 +0000";
        text += "From sender@example.org Mon Jan  1 00:00:00 2026\nFrom: \"Correspondent " + std::to_string(i % 900) +
                "\" <c" + std::to_string(i % 900) + "@example.org>\nTo: me@example.org\nSubject: Hello\nDate: " + date +
                "\nMessage-ID: <" + std::to_string(i) + "@example.org>\n\nBody line one\nBody line two\n\n";
    }
    return text;
}

void historyDatabase(const fs::path& file, int rows, int profile) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR);"
                     "CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL);BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* url = nullptr;
    sqlite3_stmt* visit = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO urls(id, url) VALUES(?, ?)", -1, &url, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO visits(url, visit_time) VALUES(?, ?)", -1, &visit, nullptr);
    const double now = 1773316800.0;
    for (int i = 0; i < rows; ++i) {
        const std::string address = "https://www.site" + std::to_string((i * 7 + profile) % 2000) + ".example.com/page/" + std::to_string(i);
        sqlite3_bind_int(url, 1, i + 1);
        sqlite3_bind_text(url, 2, address.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(url);
        sqlite3_reset(url);
        sqlite3_bind_int(visit, 1, i + 1);
        sqlite3_bind_int64(visit, 2, static_cast<sqlite3_int64>((now - i * 60.0 + 11644473600.0) * 1e6));
        sqlite3_step(visit);
        sqlite3_reset(visit);
    }
    sqlite3_finalize(url);
    sqlite3_finalize(visit);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

int main() {
    const fs::path root = fs::current_path() / ("lifecontext-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
    std::printf("generating data in %s ...\n", root.c_str());
    const std::string calendar = calendarText(10'000);
    const std::string contacts = contactsText(4'000);
    for (int i = 0; i < 20'000; ++i) {
        const std::string date = "2025:" + two(1 + i % 12) + ":" + two(1 + i % 28) + " " + two(i % 24) + ":00:00";
        write(root / "Pictures" / ("folder" + std::to_string(i / 500)) / ("IMG_" + std::to_string(i) + ".jpg"), jpeg(date));
    }
    write(root / "Mail/Inbox", mboxText(50'000));
    for (int p = 0; p < 20; ++p)
        historyDatabase(root / "home/.config/google-chrome" / (p == 0 ? std::string("Default") : "Profile " + std::to_string(p)) / "History",
                        5'000, p);
    std::vector<LocalActivityContextEntry> activity;
    for (int d = 0; d < 31; ++d)
        for (int a = 0; a < 30; ++a) activity.push_back({"2026-02-" + two(1 + d % 28), "App " + std::to_string(a), "app" + std::to_string(a), 60.0 * (a + 1)});

    const auto total = Clock::now();
    const double cpuStart = cpuMilliseconds();
    auto start = Clock::now();
    const auto parsed = calendar_files::parse(calendar, "Bench", kNow - std::chrono::hours(24 * 90), kNow + std::chrono::hours(24 * 30),
                                              kNow - std::chrono::hours(24 * 365));
    const auto calendarSource = builder::calendarSource(parsed.events, kNow);
    std::printf("calendar   %6zu events    -> %4d docs  %8.1f ms\n", parsed.events.size(), calendarSource.documentCount, millisecondsSince(start));

    start = Clock::now();
    std::vector<LocalContactContextPerson> people;
    for (const auto& card : vcard::parse(contacts)) people.push_back(vcard::contextPerson(card));
    const auto contactsSource = builder::contactsSource(people, kNow);
    std::printf("contacts   %6zu contacts  -> %4d docs  %8.1f ms\n", people.size(), contactsSource.documentCount, millisecondsSince(start));

    start = Clock::now();
    const auto assets = photo_library::newestAssets(root / "Pictures", 500);
    const auto photosSource = builder::photosSource(assets, kNow);
    std::printf("photos     %6d files     -> %4d docs  %8.1f ms (newest 500 kept)\n", 20'000, photosSource.documentCount, millisecondsSince(start));

    start = Clock::now();
    const auto interactions = mail_metadata::load(mail_metadata::foldersUnder(root / "Mail"), 500, kNow);
    const auto mailSource = builder::mailSource(interactions, kNow);
    std::printf("mail       %6d headers   -> %4d docs  %8.1f ms (newest 500 kept)\n", 50'000, mailSource.documentCount, millisecondsSince(start));

    start = Clock::now();
    const auto visits = browser_history::load(browser_history::databaseCandidates(root / "home"), 5000, kNow, root / "copies");
    const auto historySource = builder::browserHistorySource(visits, kNow);
    std::printf("history    %6zu rows      -> %4d docs  %8.1f ms\n", visits.size(), historySource.documentCount, millisecondsSince(start));

    start = Clock::now();
    const auto activitySource = builder::activitySource(activity, kNow);
    std::printf("activity   %6zu entries   -> %4d docs  %8.1f ms\n", activity.size(), activitySource.documentCount, millisecondsSince(start));

    const double elapsed = millisecondsSince(total);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("processor time %.1f ms\n", cpuMilliseconds() - cpuStart);
    std::printf("total %.1f ms (goal < 2000 ms); peak memory %.1f MB (goal < 200 MB); %u hardware threads\n", elapsed,
                static_cast<double>(usage.ru_maxrss) / 1024.0, std::thread::hardware_concurrency());
    std::error_code error;
    fs::remove_all(root, error);
    return 0;
}
