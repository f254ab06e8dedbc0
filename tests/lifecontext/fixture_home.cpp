#include <ctime>
#include <string>

#include "fixture_files.h"

namespace velmora::lifecontext::test {
namespace {

// "20260314T190000Z" and "2026:03:14 19:00:00" of a time point.
std::string stamp(std::chrono::system_clock::time_point at, const char* format) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[40];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

FixtureHome writeFixtureHome(const std::filesystem::path& home, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    FixtureHome fixture;
    fixture.home = home;
    const auto data = home / ".local/share";
    const auto soon = now + hours(26);
    writeFile(data / "evolution/calendar/system/calendar.ics",
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:event-1\r\nSUMMARY:" + fixture.calendarEvent +
                  "\r\nDTSTART:" + stamp(soon, "%Y%m%dT%H%M%SZ") + "\r\nDTEND:" + stamp(soon + hours(1), "%Y%m%dT%H%M%SZ") +
                  "\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nUID:todo-1\r\nSUMMARY:" + fixture.reminder +
                  "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    writeFile(data / "contacts/people.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-1\r\nFN:" + fixture.contact +
                                                "\r\nNICKNAME:Annie\r\nBDAY:1990-04-02\r\nEND:VCARD\r\n");
    const auto inbox = data / "evolution/mail/local/Inbox";
    std::filesystem::create_directories(inbox / "new");
    writeFile(inbox / "cur/1.eml", "From: " + fixture.correspondent + " <ben@example.org>\nDate: " +
                                       stamp(now - hours(30), "%a, %d %b %Y %H:%M:%S +0000") + "\nSubject: hi\n\nbody\n");
    writeFile(home / "Pictures/one.jpg", jpegBytes(stamp(now - days(3), "%Y:%m:%d %H:%M:%S")));
    writeFile(home / "Pictures/two.jpg", jpegBytes(stamp(now - days(40), "%Y:%m:%d %H:%M:%S")));
    return fixture;
}

LifeContextLocations homeLocations(const std::filesystem::path& root) {
    LifeContextLocations l;
    l.home = root / "home";
    l.dataHome = root / "home/.local/share";
    l.configHome = root / "home/.config";
    l.privateCopies = root / "cache/LifeContext";
    return l;
}

}  // namespace velmora::lifecontext::test
