// Every reader of a file another program or the user controls, given what is not a regular
// file of a sane size: each gives its own error (or skips the file) at once, never hangs on
// a FIFO, never reads a device, and leaves no copy behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "fixture_files.h"
#include "lifecontext/browser_history_reader.h"
#include "lifecontext/life_context_service.h"
#include "lifecontext/mail_metadata_reader.h"
#include "lifecontext/photo_library_reader.h"
#include "lifecontext/vcard_contacts.h"
#include "platform/xdg.h"
#include "test_locale.h"
#include "test_support/temp_folder.h"
#include "tracker_fakes.h"

namespace velmora::lifecontext {
namespace {

namespace fs = std::filesystem;

// Puts a hostile thing at path.
struct Hostile {
    const char* name;
    std::function<void(const fs::path&, std::uintmax_t cap)> make;
};

const Hostile kHostile[] = {
    {"FIFO", [](const fs::path& p, std::uintmax_t) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    {"directory", [](const fs::path& p, std::uintmax_t) { fs::create_directories(p); }},
    {"link to /dev/zero", [](const fs::path& p, std::uintmax_t) { fs::create_symlink("/dev/zero", p); }},
    {"over the cap", [](const fs::path& p, std::uintmax_t cap) {
         test::writeFile(p, "");
         fs::resize_file(p, cap + 1);  // sparse: no disk used
     }},
};

// A FIFO that a reader waited on would hang the test: ctest's time-out names it.
template <class Call>
void check(const char* what, Call&& call) {
    SCOPED_TRACE(what);
    call();
}

TEST(OutsideFiles, EveryReaderRefusesWhatIsNotARegularFileOfASaneSize) {
    const Date now = test::utc(2026, 3, 12, 12);
    for (const auto& hostile : kHostile) {
        SCOPED_TRACE(hostile.name);
        velmora::test::TempFolder home, copies;

        const fs::path card = home / "contacts.vcf";
        hostile.make(card, vcard::kMaxFileBytes);
        check("vCard", [&] { EXPECT_THROW(vcard::readFile(card), std::runtime_error); });

        const fs::path mbox = home / "Mail/Inbox";
        fs::create_directories(mbox.parent_path());
        hostile.make(mbox, mail_metadata::kMaxMboxBytes);
        check("mbox", [&] {
            EXPECT_TRUE(mail_metadata::foldersUnder(home / "Mail").empty());
            EXPECT_THROW(mail_metadata::load({{mbox, mail_metadata::MailFolder::Format::mbox}}, 10, now), mail_metadata::ReaderError);
        });

        const fs::path history = home / "chrome/History";
        test::writeChromiumHistory(history, {{"https://example.com/", test::chromiumTime(1773316800 - 60)}});
        const fs::path wal = history.string() + "-wal";
        hostile.make(wal, browser_history::kMaxWalBytes);
        check("browser -wal", [&] {
            EXPECT_THROW(browser_history::read({"Chrome", history, browser_history::DatabaseFormat::chromium}, 10, now, copies.path()),
                         browser_history::ReaderError);
        });
        fs::remove_all(history);
        hostile.make(history, browser_history::kMaxDatabaseBytes);
        check("browser database", [&] {
            EXPECT_THROW(browser_history::read({"Chrome", history, browser_history::DatabaseFormat::chromium}, 10, now, copies.path()),
                         browser_history::ReaderError);
        });
        EXPECT_TRUE(fs::is_empty(copies.path()));

        const fs::path photo = home / "photo.jpg";
        hostile.make(photo, std::uintmax_t{4} << 30);
        check("photo", [&] { EXPECT_EQ(photo_library::asset(photo), std::nullopt); });

        const fs::path dirs = home / ".config/user-dirs.dirs";
        fs::create_directories(dirs.parent_path());
        hostile.make(dirs, 64 * 1024);
        check("user-dirs.dirs", [&] { EXPECT_EQ(photo_library::picturesFolder(home.path(), home / ".config"), home / "Pictures"); });

        // A chosen calendar or contacts file: the access check and the read.
        test::TrackerRig rig(home / "LifeContext");
        auto defaults = std::make_shared<platform::UserDefaults>(home / "defaults.json");
        LifeContextLocations locations;
        locations.home = home / "h";
        locations.dataHome = home / "h/.local/share";
        locations.configHome = home / "h/.config";
        locations.privateCopies = copies.path();
        locations.chosenCalendarFiles = {home / "chosen.ics"};
        locations.chosenContactFiles = {card};
        hostile.make(home / "chosen.ics", std::uintmax_t{64} << 20);
        LocalLifeContextService service(defaults, locations, rig.tracker, [now] { return now; });
        check("calendar access", [&] {
            EXPECT_EQ(service.accessState(LocalLifeContextSource::calendar, "o").kind, LocalLifeContextAccessState::Kind::unavailable);
            EXPECT_EQ(service.accessState(LocalLifeContextSource::contacts, "o").kind, LocalLifeContextAccessState::Kind::unavailable);
        });
    }
}

TEST(OutsideFiles, CopiesAKilledReadLeftBehindAreRemovedAtStart) {
    velmora::test::TempFolder home, copies;
    fs::create_directories(copies / "history-killed");
    test::writeFile(copies / "history-killed/history.sqlite", "plain copy of another program's history");
    test::TrackerRig rig(home / "LifeContext");
    LifeContextLocations locations;
    locations.home = home.path();
    locations.privateCopies = copies.path();
    LocalLifeContextService service(std::make_shared<platform::UserDefaults>(home / "defaults.json"), locations, rig.tracker,
                                    [] { return test::utc(2026, 3, 12); });
    EXPECT_FALSE(fs::exists(copies / "history-killed"));
}

}  // namespace
}  // namespace velmora::lifecontext
