#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <span>

#include "fixture_files.h"
#include "lifecontext/browser_history_reader.h"
#include "lifecontext/life_context_builder.h"
#include "lifecontext/mail_metadata_reader.h"
#include "test_locale.h"
#include "test_support/temp_folder.h"

namespace velmora::lifecontext {
namespace {

namespace fs = std::filesystem;
using test::utc;
using Direction = LocalMailContextInteraction::Direction;

const Date kNow = utc(2026, 3, 12, 12);

std::string message(const std::string& from, const std::string& to, const std::string& date, const std::string& body = "Hi") {
    return "From: " + from + "\nTo: " + to + "\nSubject: secret subject\nDate: " + date + "\n\n" + body + "\n";
}

TEST(MailMetadata, ReadsSendersAndRecipientsFromMboxAndMaildir) {
    velmora::test::TempFolder root;
    const std::string inbox =
        "From MAILER-DAEMON Thu Mar 12 10:00:00 2026\n" +
        message("\"Ann Lee\" <ann@x.org>", "me@x.org", "Thu, 12 Mar 2026 10:00:00 +0000",
                "From the body\nFrom: \"Body Person\" <body@x.org>") +
        "\nFrom x Thu Mar 12 10:00:00 2026\n" + message("bob@x.org", "me@x.org", "Wed, 11 Mar 2026 10:00:00 +0000") +
        "\nFrom x Thu Mar 12 10:00:00 2026\n" + message("No-Reply Service <no-reply@x.org>", "me", "Wed, 11 Mar 2026 09:00:00 +0000") +
        "\nFrom x Thu Mar 12 10:00:00 2026\n" +
        message("=?UTF-8?Q?Ren=C3=A9_Roy?= <rene@x.org>", "me", "Tue, 10 Mar 2026 08:00:00 +0100") +
        "\nFrom x Thu Mar 12 10:00:00 2026\n" + message("Old Friend <old@x.org>", "me", "Fri, 12 Sep 2025 10:00:00 +0000") +
        "\nFrom x Thu Mar 12 10:00:00 2026\n" + message("Future Person <f@x.org>", "me", "Sun, 15 Mar 2026 10:00:00 +0000");
    test::writeFile(root / "Mail/Local Folders/Inbox", inbox);
    test::writeFile(root / "Mail/Local Folders/Sent/cur/1741600000.M1.host:2,S",
                    message("me@x.org", "Cy Ho <cy@x.org>, =?ISO-8859-1?Q?J=FCrgen?= <j@x.org>, dee@x.org",
                            "Mon, 09 Mar 2026 18:30:00 +0000"));
    fs::create_directories(root / "Mail/Local Folders/Sent/new");
    const auto folders = mail_metadata::foldersUnder(root / "Mail");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_FALSE(folders[0].isSent);
    EXPECT_TRUE(folders[1].isSent);
    const auto found = mail_metadata::load(folders, 500, kNow);
    std::vector<std::tuple<std::string, Direction, Date>> got;
    for (const auto& i : found) got.emplace_back(i.displayName, i.direction, i.observedAt);
    const std::vector<std::tuple<std::string, Direction, Date>> expected{
        {"Ann Lee", Direction::received, utc(2026, 3, 12, 10)},
        {"Ren\xC3\xA9 Roy", Direction::received, utc(2026, 3, 10, 7)},
        {"Cy Ho", Direction::sent, utc(2026, 3, 9, 18, 30)},
        {"J\xC3\xBCrgen", Direction::sent, utc(2026, 3, 9, 18, 30)},
    };
    EXPECT_EQ(got, expected);
    const auto source = builder::mailSource(found, kNow);
    EXPECT_EQ(source.summary, "4 recent interactions across 4 named correspondents. Addresses, subjects, bodies, "
                              "attachments, and message IDs are never retained.");
    for (const auto& doc : source.documents) EXPECT_EQ(doc.body.find("secret"), std::string::npos);
}

TEST(MailMetadata, DisplayNameRules) {
    EXPECT_EQ(mail_metadata::displayName("\"Ann Lee\" <ann@x.org>"), "Ann Lee");
    EXPECT_EQ(mail_metadata::displayName("  'Ann'  <a@x.org>"), "Ann");
    EXPECT_EQ(mail_metadata::displayName("ann@x.org"), std::nullopt);
    EXPECT_EQ(mail_metadata::displayName("A"), std::nullopt);
    EXPECT_EQ(mail_metadata::displayName(std::string(121, 'a')), std::nullopt);
    EXPECT_EQ(mail_metadata::displayName(std::string(120, 'a')), std::string(120, 'a'));
    EXPECT_EQ(mail_metadata::displayName("Shop NOTIFICATIONS"), std::nullopt);
}

TEST(MailMetadata, HeaderBombsAndMissingStoresAreHandled) {
    std::string bomb = "From x Thu Mar 12 10:00:00 2026\nFrom: Bomb Person <b@x.org>\nDate: Thu, 12 Mar 2026 10:00:00 +0000\n";
    for (int i = 0; i < 200000; ++i) bomb += "X-Filler: aaaaaaaaaaaaaaaaaaaa\n";
    bomb += "\nbody\n\nFrom x Thu Mar 12 10:00:00 2026\n" + message("Kept Person <k@x.org>", "me", "Thu, 12 Mar 2026 09:00:00 +0000");
    const auto headers = mail_metadata::mboxHeaders(bomb);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(mail_metadata::interactions(headers, false, kNow).at(0).displayName, "Kept Person");
    const auto kind = [](auto&& call) {
        try {
            call();
        } catch (const mail_metadata::ReaderError& error) {
            return std::optional(error.kind());
        }
        return std::optional<mail_metadata::ReaderError::Kind>();
    };
    EXPECT_EQ(kind([] { mail_metadata::load({}, 500, kNow); }), mail_metadata::ReaderError::Kind::unavailable);
    velmora::test::TempFolder root;
    fs::create_directories(root / "Inbox");  // a folder where an mbox file should be: not a mailbox
    EXPECT_EQ(kind([&] { mail_metadata::load({{root / "Inbox", mail_metadata::MailFolder::Format::mbox, false}}, 500, kNow); }),
              mail_metadata::ReaderError::Kind::unavailable);
}

TEST(MailMetadata, SeparatorsWithoutABlankLineSplitAndBodyLinesDoNot) {
    const auto headers = mail_metadata::mboxHeaders(
        "From a@x.org Thu Mar 12 10:00:00 2026\nFrom: Ann Lee <a@x.org>\nDate: Thu, 12 Mar 2026 10:00:00 +0000\n\n"
        "Hello\n\nFrom what I hear, all is well\nFrom b@x.org Wed Mar 11 09:00:00 2026\nFrom: Bob Roe <b@x.org>\n"
        "Date: Wed, 11 Mar 2026 09:00:00 +0000\n\nbye\nFrom - Tue Mar 10 08:00:00 2026\nFrom: Cy Ho <c@x.org>\n"
        "Date: Tue, 10 Mar 2026 08:00:00 +0000\n\nhi\n");
    std::vector<std::string> senders;
    for (const auto& h : headers) senders.push_back(h.from);
    EXPECT_EQ(senders, (std::vector<std::string>{"Ann Lee <a@x.org>", "Bob Roe <b@x.org>", "Cy Ho <c@x.org>"}));
}

TEST(MailMetadata, BareDashSeparatorsOfCarriedOverArchivesSplit) {
    const auto headers = mail_metadata::mboxHeaders(
        "From - \nFrom: Ann Lee <a@x.org>\nDate: Thu, 12 Mar 2026 10:00:00 +0000\n\nHello\n"
        "From here on, all is well\n"
        "From - \nFrom: Bob Roe <b@x.org>\nDate: Wed, 11 Mar 2026 09:00:00 +0000\n\nbye\n");
    std::vector<std::string> senders;
    for (const auto& h : headers) senders.push_back(h.from);
    EXPECT_EQ(senders, (std::vector<std::string>{"Ann Lee <a@x.org>", "Bob Roe <b@x.org>"}));
}

TEST(MailMetadata, OnlyTheInboxAndItsSubfoldersAreReceivedAndDeletedMailIsPassedOver) {
    velmora::test::TempFolder root;
    const auto mbox = [](const std::string& name, const std::string& extraHeader = {}) {
        return "From x Thu Mar 12 10:00:00 2026\n" + extraHeader + message(name + " <p@x.org>", "me", "Thu, 12 Mar 2026 10:00:00 +0000");
    };
    test::writeFile(root / "Mail/Local Folders/Inbox", mbox("Ann Lee") + "\n" + mbox("Gone Person", "X-Mozilla-Status: 0009\n"));
    test::writeFile(root / "Mail/Local Folders/Inbox.sbd/Family", mbox("Mum Lee"));
    for (const char* other : {"Trash", "Junk", "Drafts", "Archives"}) test::writeFile(root / "Mail/Local Folders" / other, mbox(other + std::string(" Person")));
    test::writeFile(root / "Maildir/cur/1741600000.M1.host:2,S", message("Kim Park <k@x.org>", "me", "Thu, 12 Mar 2026 09:00:00 +0000"));
    test::writeFile(root / "Maildir/cur/1741600001.M2.host:2,ST", message("Trashed Person <t@x.org>", "me", "Thu, 12 Mar 2026 09:30:00 +0000"));
    fs::create_directories(root / "Maildir/new");
    test::writeFile(root / "Maildir/.Trash/cur/1741600002.M3.host:2,S", message("Bin Person <b@x.org>", "me", "Thu, 12 Mar 2026 09:40:00 +0000"));
    fs::create_directories(root / "Maildir/.Trash/new");
    auto folders = mail_metadata::foldersUnder(root / "Mail");
    const auto maildir = mail_metadata::foldersUnder(root / "Maildir");
    folders.insert(folders.end(), maildir.begin(), maildir.end());
    std::vector<std::string> names;
    for (const auto& i : mail_metadata::load(folders, 500, kNow)) names.push_back(i.displayName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Lee", "Kim Park", "Mum Lee"}));
}

// Only the names mail programs give their sent folders, in any letter case and in the languages
// they come in, mark a folder as sent; a name that merely holds the letters does not.
TEST(MailMetadata, SentFoldersAreTheOnesMailProgramsNameSo) {
    velmora::test::TempFolder root;
    const std::string mbox = "From x Thu Mar 12 10:00:00 2026\n" + message("Ann <a@x.org>", "Bo <b@x.org>", "Thu, 12 Mar 2026 10:00:00 +0000");
    const std::pair<const char*, bool> mboxes[] = {
        {"Sent", true},           {"sent-mail", true},         {"Sent Items", true},    {"SENT MESSAGES", true},
        {"[Gmail].sbd/Sent Mail", true}, {"Sent.sbd/2025", true}, {"Gesendet", true}, {"Gesendete Objekte", true},
        {"\xC3\x89l\xC3\xA9ments envoy\xC3\xA9s", true}, {"Enviados", true},
        {"Presentations", false}, {"Presentations.sbd/Q1", false}, {"Consent", false}, {"Absent", false},
        {"Unsent Messages", false}, {"Sentinel Project", false},
    };
    for (const auto& [name, sent] : mboxes) test::writeFile(root / "Mail" / name, mbox);
    const std::pair<const char*, bool> maildirs[] = {
        {".Sent", true}, {".INBOX.Sent", true}, {".Sent.2025", true}, {".Presentations", false}, {".Presentations.Q1", false},
        {".INBOX.Consent", false},
    };
    for (const auto& [name, sent] : maildirs) {
        test::writeFile(root / "Mail" / name / "cur" / "1741600000.M1.host:2,S", message("Ann <a@x.org>", "Bo <b@x.org>", "Thu, 12 Mar 2026 10:00:00 +0000"));
        fs::create_directories(root / "Mail" / name / "new");
    }
    std::map<std::string, bool> found;
    for (const auto& folder : mail_metadata::foldersUnder(root / "Mail")) found[folder.path.lexically_relative(root / "Mail").string()] = folder.isSent;
    for (const auto& cases : {std::span<const std::pair<const char*, bool>>(mboxes), std::span<const std::pair<const char*, bool>>(maildirs)}) {
        for (const auto& [name, sent] : cases) {
            ASSERT_TRUE(found.contains(name)) << name;
            EXPECT_EQ(found[name], sent) << name;
        }
    }
}

TEST(MailMetadata, FindsThunderbirdProfileInUse) {
    velmora::test::TempFolder home;
    test::writeFile(home / ".thunderbird/profiles.ini",
                    "[Profile0]\nName=old\nIsRelative=1\nPath=old.default\nDefault=1\n\n[Profile1]\nName=new\nIsRelative=1\n"
                    "Path=new.default-release\n\n[Install4F96D1932A9F858E]\nDefault=new.default-release\nLocked=1\n");
    test::writeFile(home / ".thunderbird/old.default/Mail/Local Folders/Inbox", "From x\n");
    test::writeFile(home / ".thunderbird/new.default-release/Mail/Local Folders/Inbox", "From x\n");
    const auto folders = mail_metadata::mailFolders(home.path(), home / "data", {});
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_NE(folders[0].path.string().find("new.default-release"), std::string::npos);
}

double unix(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

struct BrowserHome {
    velmora::test::TempFolder home;
    velmora::test::TempFolder copies;
};

TEST(BrowserHistory, FindsProfilesOfEveryInstallKind) {
    BrowserHome h;
    for (const char* profile : {"Default", "Profile 1", "Profile 2", "System Profile"})
        test::writeChromiumHistory(h.home / ".config/google-chrome" / profile / "History", {});
    test::writeFile(h.home / ".config/google-chrome/Local State", R"({"profile":{"last_used":"Profile 2"}})");
    test::writeChromiumHistory(h.home / "snap/chromium/common/chromium/Default/History", {});
    test::writeFirefoxHistory(h.home / ".var/app/org.mozilla.firefox/.mozilla/firefox/abc.default-release/places.sqlite", {});
    test::writeFile(h.home / ".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini",
                    "[Profile0]\nPath=abc.default-release\nIsRelative=1\n[Profile1]\nPath=../../../../escape\nIsRelative=1\n");
    std::vector<std::string> found;
    for (const auto& c : browser_history::databaseCandidates(h.home.path()))
        found.push_back(c.browserName + ":" + c.url.parent_path().filename().string());
    EXPECT_EQ(found, (std::vector<std::string>{"Chrome:Profile 2", "Chrome:Default", "Chrome:Profile 1", "Chromium:Default",
                                               "Firefox:abc.default-release"}));
}

TEST(BrowserHistory, DomainsOnly) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"HTTPS://WWW.Example.COM/a?q=secret", "example.com"},
        {"http://news.example.org/", "news.example.org"},
        {"http://localhost:3000/", std::nullopt},
        {"http://printer.local/", std::nullopt},
        {"file:///etc/hosts", std::nullopt},
        {"chrome://settings", std::nullopt},
        {"http://[::1]/", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(browser_history::domain(url), expected) << url;
}

TEST(BrowserHistory, ReadsCopiesIncludingWalRowsAndKeepsTheWindow) {
    BrowserHome h;
    const fs::path chrome = h.home / ".config/google-chrome/Default/History";
    test::writeChromiumHistory(chrome,
                               {{"HTTPS://WWW.Example.COM/a", test::chromiumTime(unix(kNow) - 3600)},
                                {"http://localhost:3000/", test::chromiumTime(unix(kNow))},
                                {"https://old.org/", test::chromiumTime(unix(kNow) - 200 * 86400)},
                                {"https://soon.org/", test::chromiumTime(unix(kNow) + 3600)},
                                {"https://later.org/", test::chromiumTime(unix(kNow) + 2 * 86400)},
                                {"", test::chromiumTime(unix(kNow))}},
                               /*wal=*/true);
    ASSERT_TRUE(fs::exists(chrome.string() + "-wal"));
    const fs::path firefox = h.home / ".mozilla/firefox/x.default/places.sqlite";
    test::writeFirefoxHistory(firefox, {{"https://example.com/b", test::firefoxTime(unix(kNow) - 60)}});
    const auto visits = browser_history::load(browser_history::databaseCandidates(h.home.path()), 5000, kNow, h.copies.path());
    test::closeHeldDatabases();
    std::vector<std::string> got;
    for (const auto& v : visits) got.push_back(v.browserName + " " + v.domain);
    EXPECT_EQ(got, (std::vector<std::string>{"Chrome soon.org", "Chrome example.com", "Firefox example.com"}));
    EXPECT_TRUE(fs::is_empty(h.copies.path() / "") || fs::is_empty(h.copies.path()));
    const auto source = builder::browserHistorySource(visits, kNow);
    EXPECT_EQ(source.documents[0].title, "example.com");
    EXPECT_EQ(source.documents[0].subtitle, "Chrome + Firefox");
}

TEST(BrowserHistory, LimitsRowsPerDatabase) {
    BrowserHome h;
    std::vector<test::HistoryRow> rows;
    for (int i = 0; i < 20; ++i) rows.push_back({"https://site" + std::to_string(i) + ".org/", test::chromiumTime(unix(kNow) - i)});
    test::writeChromiumHistory(h.home / ".config/chromium/Default/History", rows);
    const auto candidates = browser_history::databaseCandidates(h.home.path());
    EXPECT_EQ(browser_history::read(candidates.at(0), 0, kNow, h.copies.path()).size(), 1u);
    EXPECT_EQ(browser_history::read(candidates.at(0), 5, kNow, h.copies.path()).at(0).domain, "site0.org");
}

// The browser's own time index leads the read newest first; a page of the oldest addresses is
// damaged, so the read fails part-way. The visits read before the damage stay.
TEST(BrowserHistory, ADatabaseThatFailsPartWayKeepsTheRowsAlreadyRead) {
    BrowserHome h;
    const fs::path damaged = h.home / "partial/History";
    std::vector<test::HistoryRow> rows;
    for (int i = 0; i < 400; ++i) {
        const std::string name = i < 200 ? "new" + std::to_string(i) : "old" + std::to_string(i);
        rows.push_back({"https://" + name + ".org/" + std::string(150, 'p'), test::chromiumTime(unix(kNow) - 60 * i)});
    }
    test::writeChromiumHistory(damaged, rows);
    sqlite3* db = nullptr;
    sqlite3_open(damaged.c_str(), &db);
    sqlite3_exec(db, "CREATE INDEX visits_time_index ON visits(visit_time)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string bytes;
    {
        std::ifstream in(damaged, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = bytes.find("old399.org");
    ASSERT_NE(at, std::string::npos);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at / 4096 * 4096));
        const std::string junk(4096, '\xEE');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const auto visits = browser_history::read({"Chrome", damaged, browser_history::DatabaseFormat::chromium}, 10000, kNow, h.copies.path());
    ASSERT_GE(visits.size(), 200u);
    EXPECT_LT(visits.size(), 400u);
    EXPECT_EQ(visits.front().domain, "new0.org");
    EXPECT_EQ(visits[199].domain, "new199.org");
    EXPECT_TRUE(fs::is_empty(h.copies.path()));
}

TEST(BrowserHistory, LockedDamagedAndForeignDatabases) {
    BrowserHome h;
    const auto kind = [&](auto&& call) {
        try {
            call();
        } catch (const browser_history::ReaderError& error) {
            return std::optional(error.kind());
        }
        return std::optional<browser_history::ReaderError::Kind>();
    };
    using Kind = browser_history::ReaderError::Kind;
    EXPECT_EQ(kind([&] { browser_history::load({}, 10, kNow, h.copies.path()); }), Kind::unavailable);

    // A database the browser holds locked is still read, from the private copy.
    const fs::path locked = h.home / "locked/History";
    test::writeChromiumHistory(locked, {{"https://held.org/", test::chromiumTime(unix(kNow))}});
    sqlite3* holder = nullptr;
    sqlite3_open(locked.c_str(), &holder);
    sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    const auto held = browser_history::read({"Chrome", locked, browser_history::DatabaseFormat::chromium}, 10, kNow, h.copies.path());
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].domain, "held.org");

    test::writeFile(h.home / "foreign/History", std::string(4096, 'x'));
    EXPECT_EQ(kind([&] { browser_history::read({"Chrome", h.home / "foreign/History", browser_history::DatabaseFormat::chromium}, 10, kNow, h.copies.path()); }),
              Kind::unavailable);
    const fs::path damaged = h.home / "damaged/History";
    std::vector<test::HistoryRow> rows;
    for (int i = 0; i < 3000; ++i) rows.push_back({"https://s" + std::to_string(i) + ".org/" + std::string(200, 'p'), test::chromiumTime(unix(kNow) - i)});
    test::writeChromiumHistory(damaged, rows);
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
        const std::string junk(8192, '\xEE');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const auto before = fs::file_size(damaged);
    EXPECT_EQ(kind([&] { browser_history::read({"Chrome", damaged, browser_history::DatabaseFormat::chromium}, 10000, kNow, h.copies.path()); }),
              Kind::unavailable);
    EXPECT_EQ(fs::file_size(damaged), before);
    fs::create_directories(h.home / "dir/History");
    EXPECT_EQ(kind([&] { browser_history::load({{"Chrome", h.home / "dir/History", browser_history::DatabaseFormat::chromium}}, 10, kNow, h.copies.path()); }),
              Kind::unavailable);
    EXPECT_TRUE(fs::is_empty(h.copies.path()));
}

}  // namespace
}  // namespace velmora::lifecontext
