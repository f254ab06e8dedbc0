// The life-context parsers on hostile inputs at doubling sizes: each case runs in a child
// process, which prints its wall and processor time and the child's own peak memory. Bounds:
// time linear in the input; peak memory at most the input held once plus 64 MB (the vCard and
// calendar readers hold the file's text) and under 64 MB for mbox files, which are streamed.
//   hostile_inputs_bench [case...]   (default: every case)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lifecontext/calendar_files.h"
#include "lifecontext/mail_metadata_reader.h"
#include "lifecontext/vcard_contacts.h"

using namespace velmora::lifecontext;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const Date kNow = Date(std::chrono::seconds(1773316800));  // 2026-03-12T12:00:00Z
constexpr std::size_t kMB = 1 << 20;

double cpuMilliseconds(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

std::string qpSoftBreaks(std::size_t bytes) {
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Qp\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    while (text.size() < bytes) text += "=41=\r\n";
    return text + "x\r\nEND:VCARD\r\n";
}

std::string emptyCards(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 32);
    while (text.size() < bytes) text += "BEGIN:VCARD\r\nEND:VCARD\r\n";
    return text;
}

std::string secondlyEvents(std::size_t events) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (std::size_t i = 0; i < events; ++i)
        text += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) + "\r\nSUMMARY:Tick\r\nDTSTART:19000101T000000Z\r\n"
                "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

std::string oneLongLine(std::size_t bytes) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:l\r\nDTSTART:20260310T100000Z\r\nSUMMARY:" + std::string(bytes, 'x') +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

void writeFile(const fs::path& file, std::size_t bytes, const std::function<std::string(std::size_t)>& chunk) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0, i = 0; written < bytes; ++i) {
        const std::string piece = chunk(i);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        written += piece.size();
    }
}

void readMbox(const fs::path& file) {
    try {
        (void)mail_metadata::load({{file, mail_metadata::MailFolder::Format::mbox, false, true}}, 500, kNow);
    } catch (const mail_metadata::ReaderError&) {
    }
}

struct Case {
    std::string name;
    std::vector<std::size_t> sizes;
    const char* unit;
    // Prepares the input (not timed), then returns the timed work.
    std::function<std::function<void()>(std::size_t, const fs::path&)> prepare;
};

std::vector<Case> cases() {
    return {
        {"vcard-qp-soft-breaks", {1 * kMB, 2 * kMB, 4 * kMB}, "bytes",
         [](std::size_t n, const fs::path&) {
             auto text = std::make_shared<std::string>(qpSoftBreaks(n));
             return std::function<void()>([text] { (void)vcard::parse(*text); });
         }},
        {"vcard-empty-cards", {16 * kMB, 33 * kMB, 66 * kMB}, "bytes",
         [](std::size_t n, const fs::path&) {
             auto text = std::make_shared<std::string>(emptyCards(n));
             return std::function<void()>([text] { (void)vcard::parse(*text); });
         }},
        {"ics-secondly-events", {250, 500, 1000, 2000}, "events",
         [](std::size_t n, const fs::path&) {
             auto text = std::make_shared<std::string>(secondlyEvents(n));
             return std::function<void()>([text] {
                 (void)calendar_files::parse(*text, "x", kNow - std::chrono::hours(24 * 90), kNow + std::chrono::hours(24 * 30), kNow);
             });
         }},
        {"ics-one-long-line", {8 * kMB, 16 * kMB, 32 * kMB, 60 * kMB}, "bytes",
         [](std::size_t n, const fs::path&) {
             auto text = std::make_shared<std::string>(oneLongLine(n));
             return std::function<void()>([text] {
                 (void)calendar_files::parse(*text, "x", kNow - std::chrono::hours(24 * 90), kNow + std::chrono::hours(24 * 30), kNow);
             });
         }},
        {"mbox-without-separators", {256 * kMB, 512 * kMB, 1024 * kMB}, "bytes",
         [](std::size_t n, const fs::path& folder) {
             const fs::path file = folder / "Inbox";
             std::string block(kMB, 'a');
             std::memcpy(block.data(), "From ", 5);
             writeFile(file, n, [&](std::size_t i) { return i == 0 ? block : std::string(kMB, 'a'); });
             return std::function<void()>([file] { readMbox(file); });
         }},
        {"mbox-tiny-messages", {64 * kMB, 128 * kMB, 256 * kMB}, "bytes",
         [](std::size_t n, const fs::path& folder) {
             const fs::path file = folder / "Inbox";
             writeFile(file, n, [](std::size_t i) {
                 return "From x Thu Mar 12 10:00:00 2026\nFrom: P" + std::to_string(i % 1000) +
                        " <p@x.org>\nDate: Thu, 12 Mar 2026 10:00:00 +0000\n\nb\n";
             });
             return std::function<void()>([file] { readMbox(file); });
         }},
    };
}

void run(const Case& c, std::size_t size, const fs::path& folder) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        const auto work = c.prepare(size, folder);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = Clock::now();
        work();
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        std::printf("%-26s %12zu %-6s %10.1f ms wall %10.1f ms cpu", c.name.c_str(), size, c.unit, wall,
                    cpuMilliseconds(after) - cpuMilliseconds(before));
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf(" %8.1f MB peak%s\n", usage.ru_maxrss / 1024.0, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (failed)");
    std::error_code ignored;
    fs::remove(folder / "Inbox", ignored);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = fs::current_path() / ("hostile-inputs-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const auto& c : cases()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || c.name == argv[i];
        if (!wanted) continue;
        for (const auto size : c.sizes) run(c, size, folder);
    }
    fs::remove_all(folder);
    return 0;
}
