#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "fixture_files.h"
#include "lifecontext/life_context_service.h"
#include "test_support/temp_folder.h"
#include "tracker_fakes.h"

namespace velmora::lifecontext {
namespace {

namespace fs = std::filesystem;
using Source = LocalLifeContextSource;
using State = LocalLifeContextAccessState;
using test::utc;

double unix(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

struct ServiceRig {
    explicit ServiceRig(bool trackerAvailable = true)
        : rig(folder / "LifeContext", trackerAvailable),
          defaults(std::make_shared<platform::UserDefaults>(folder / "defaults.json")),
          service(defaults, locations(), rig.tracker, [n = rig.now] { return *n; }) {}

    LifeContextLocations locations() { return test::homeLocations(folder.path()); }
    std::string errorText(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    velmora::test::TempFolder folder;
    test::TrackerRig rig;
    std::shared_ptr<platform::UserDefaults> defaults;
    LocalLifeContextService service;
};

TEST(LifeContextService, FlagsAndAccessStates) {
    ServiceRig s;
    EXPECT_EQ(LocalLifeContextService::enabledKey(Source::mail, "Owner Key/01"), "tolva.life-context.owner-key-01.mail.enabled");
    EXPECT_EQ(LocalLifeContextService::permissionDeniedKey(Source::browserHistory, "o"),
              "tolva.life-context.o.browserHistory.permission-denied");
    for (const auto source : kAllLifeContextSources) EXPECT_EQ(s.service.accessState(source, std::nullopt), State::notConnected());
    EXPECT_EQ(s.service.accessState(Source::calendar, "o").kind, State::Kind::unavailable);
    EXPECT_EQ(s.service.accessState(Source::mail, "o"), State::notConnected());
    EXPECT_EQ(s.service.accessState(Source::activity, "o"), State::notConnected());
    test::writeFile(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(s.service.accessState(Source::calendar, "o"), State::notConnected());
    fs::remove(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics");
    fs::create_directories(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics");  // no file at all
    EXPECT_EQ(s.service.accessState(Source::calendar, "o").kind, State::Kind::unavailable);
    fs::remove(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics");
    test::writeFile(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    fs::permissions(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics", fs::perms::none);
    const velmora::test::WithoutPermissionOverride asAUser;
    EXPECT_EQ(s.service.accessState(Source::calendar, "o"), State::denied());
    EXPECT_EQ(s.errorText([&] { s.service.connect(Source::calendar, "o"); }),
              "Calendar rhythm is blocked. Check that your user can read its files, then try again.");
    EXPECT_FALSE(s.defaults->boolean(LocalLifeContextService::enabledKey(Source::calendar, "o")));
    EXPECT_EQ(s.errorText([&] { s.service.refresh(Source::contacts, "o"); }), "Connect People before refreshing its local copy.");

    ServiceRig without(/*trackerAvailable=*/false);
    EXPECT_EQ(without.service.accessState(Source::activity, "o"), State::unavailable(kActivityUnavailableMessage));
    EXPECT_EQ(without.errorText([&] { without.service.connect(Source::activity, "o"); }), kActivityUnavailableMessage);
}

TEST(LifeContextService, ConnectsFileSourcesIntoTheVault) {
    ServiceRig s;
    *s.rig.now = utc(2026, 3, 12, 12);
    test::writeFile(s.folder / "home/.local/share/evolution/calendar/system/calendar.ics",
                    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e1\r\nSUMMARY:Dinner\r\nDTSTART:20260314T190000Z\r\n"
                    "DTEND:20260314T200000Z\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Call Ann\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    test::writeFile(s.folder / "home/.local/share/contacts/a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
    test::writeFile(s.folder / "home/.local/share/contacts/b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
    test::writeFile(s.folder / "home/Pictures/a.jpg", test::jpegBytes("2026:03:01 10:00:00"));

    const auto keys = std::make_shared<storage::KeychainProtectedLocalKeyProvider>(std::make_shared<platform::InMemoryKeychain>());
    const vault::LocalDataVaultStore store(keys, s.folder / "DataVaults");
    auto written = s.service.connectIntoVault(Source::calendar, "o", store, std::nullopt);
    written = s.service.connectIntoVault(Source::reminders, "o", store, written);
    written = s.service.connectIntoVault(Source::contacts, "o", store, written);
    written = s.service.connectIntoVault(Source::photos, "o", store, written);
    const auto stored = store.load("o");
    ASSERT_TRUE(stored);
    std::set<std::string> ids;
    for (const auto& source : stored->sources) ids.insert(source.id);
    EXPECT_EQ(ids, (std::set<std::string>{"local-life-calendar", "local-life-reminders", "local-life-contacts", "local-photos"}));
    for (const auto& source : stored->sources) {
        if (source.id == "local-life-calendar") {
            EXPECT_EQ(source.documents.at(0).title, "Dinner");
        }
        if (source.id == "local-life-reminders") {
            EXPECT_EQ(source.documents.at(0).title, "Call Ann");
        }
        if (source.id == "local-life-contacts") {
            EXPECT_EQ(source.recordCount, 1);
        }
        if (source.id == "local-photos") {
            EXPECT_EQ(source.recordCount, 1);
        }
    }
    EXPECT_EQ(s.service.accessState(Source::contacts, "o"), State::connected());
    EXPECT_EQ(s.service.accessState(Source::contacts, "other"), State::notConnected());
    EXPECT_NO_THROW(s.service.refreshIntoVault(Source::contacts, "o", store, written));
    s.service.disconnect(Source::contacts, "o");
    EXPECT_EQ(s.service.accessState(Source::contacts, "o"), State::notConnected());
}

TEST(LifeContextService, MailAndBrowserPermissionFlags) {
    ServiceRig s;
    *s.rig.now = utc(2026, 3, 12, 12);
    const auto mailError = s.errorText([&] { s.service.connect(Source::mail, "o"); });
    EXPECT_EQ(mailError, "Tolva could not read correspondence metadata from Apple Mail. Open Mail once, then try again.");
    EXPECT_EQ(s.service.accessState(Source::mail, "o"), State::notConnected());

    // A mail store that cannot be read: the first connect is refused and remembered.
    s.service = LocalLifeContextService(s.defaults, [&] {
        auto l = s.locations();
        l.chosenMailFolders = {s.folder / "mbox-dir"};
        return l;
    }(), s.rig.tracker, [n = s.rig.now] { return *n; });
    fs::create_directories(s.folder / "mbox-dir/cur");
    fs::create_directories(s.folder / "mbox-dir/new");
    test::writeFile(s.folder / "mbox-dir/cur/1.eml",
                    "From: Ann Lee <a@x.org>\nDate: Thu, 12 Mar 2026 10:00:00 +0000\n\nbody\n");
    const auto source = s.service.connect(Source::mail, "o");
    EXPECT_EQ(source.documents.at(0).title, "Ann Lee");
    EXPECT_EQ(s.service.accessState(Source::mail, "o"), State::connected());

    const fs::path history = s.folder / "home/.config/google-chrome/Default/History";
    // A -wal that cannot be read stands for a refusal.
    test::writeChromiumHistory(history, {});
    test::writeFile(history.string() + "-wal", "");
    fs::permissions(history.string() + "-wal", fs::perms::none);
    std::optional<velmora::test::WithoutPermissionOverride> asAUser(std::in_place);
    EXPECT_EQ(s.errorText([&] { s.service.connect(Source::browserHistory, "o"); }),
              "Web rhythm is blocked. Check that your user can read its files, then try again.");
    EXPECT_EQ(s.service.accessState(Source::browserHistory, "o"), State::denied());
    EXPECT_EQ(s.errorText([&] { s.service.refresh(Source::browserHistory, "o"); }),
              "Connect Web rhythm before refreshing its local copy.");
    asAUser.reset();
    fs::remove_all(history.string() + "-wal");
    fs::remove(history);
    test::writeChromiumHistory(history, {{"https://www.example.com/", test::chromiumTime(unix(*s.rig.now) - 60)}});
    EXPECT_EQ(s.service.connect(Source::browserHistory, "o").documents.at(0).title, "example.com");
    EXPECT_EQ(s.service.accessState(Source::browserHistory, "o"), State::connected());
    EXPECT_FALSE(fs::exists(s.folder / "cache/LifeContext") && !fs::is_empty(s.folder / "cache/LifeContext"));
}

TEST(LifeContextService, ActivityConnectRefreshAndDeleteAll) {
    ServiceRig s;
    s.rig.windows->front = test::app("Editor", "org.editor");
    auto built = s.service.connect(Source::activity, "o");
    EXPECT_EQ(built.recordCount, 0);
    EXPECT_EQ(s.rig.tracker->activeOwnerKey(), "o");
    s.rig.advance(90);
    built = s.service.refresh(Source::activity, "o");
    EXPECT_EQ(built.recordCount, 1);
    EXPECT_EQ(built.documents.at(0).body, "Day: 2026-03-12\nObserved app time: 2m\nApp-name totals:\nEditor: 2m");
    s.service.stopActivityTracking();
    EXPECT_FALSE(s.rig.tracker->activeOwnerKey());
    s.service.resumeActivityIfEnabled("o");
    EXPECT_EQ(s.rig.tracker->activeOwnerKey(), "o");
    s.service.resumeActivityIfEnabled("someone-else");
    EXPECT_FALSE(s.rig.tracker->activeOwnerKey());
    s.service.resumeActivityIfEnabled("o");
    s.service.deleteAll("o");
    EXPECT_FALSE(s.rig.tracker->activeOwnerKey());
    EXPECT_FALSE(fs::exists(s.rig.tracker->encryptedLedgerURL("o")));
    for (const auto source : kAllLifeContextSources) {
        EXPECT_EQ(s.defaults->boolean(LocalLifeContextService::enabledKey(source, "o")), false);
        EXPECT_EQ(s.defaults->boolean(LocalLifeContextService::permissionDeniedKey(source, "o")), false);
    }
    EXPECT_NO_THROW(s.service.deleteAll("never-used"));
}

}  // namespace
}  // namespace velmora::lifecontext
