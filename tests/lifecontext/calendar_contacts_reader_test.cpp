#include <gtest/gtest.h>

#include "fixture_files.h"
#include "lifecontext/calendar_files.h"
#include "lifecontext/life_context_builder.h"
#include "lifecontext/vcard_contacts.h"
#include "test_locale.h"
#include "test_support/temp_folder.h"

namespace velmora::lifecontext {
namespace {

using test::utc;

constexpr const char* kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Family\r\n"
    "BEGIN:VEVENT\r\nUID:weekly-1\r\nSUMMARY:Climbing\r\nDTSTART:20260302T180000Z\r\nDTEND:20260302T193000Z\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE:20260316T180000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:weekly-1\r\nRECURRENCE-ID:20260323T180000Z\r\nSUMMARY:Climbing (late)\r\n"
    "DTSTART:20260323T190000Z\r\nDTEND:20260323T203000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:trip\r\nSUMMARY:Lake trip\r\nDTSTART;VALUE=DATE:20260320\r\nDTEND;VALUE=DATE:20260322\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:old\r\nSUMMARY:Long ago\r\nDTSTART:20240101T100000Z\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:nostart\r\nSUMMARY:No start\r\nEND:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:t-open\r\nSUMMARY:Renew passport\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nUID:t-done-old\r\nSUMMARY:Old chore\r\nSTATUS:COMPLETED\r\nCOMPLETED:20240101T100000Z\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nUID:t-done\r\nSUMMARY:Called mum\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
    "BEGIN:VTODO\r\nUID:t-due\r\nSUMMARY:Pay rent\r\nDUE:20260401T090000Z\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

TEST(CalendarFiles, ExpandsRecurringEventsInTheWindowAndReadsToDos) {
    const Date now = utc(2026, 3, 12);
    const auto contents = calendar_files::parse(kCalendar, "fallback", now - std::chrono::hours(24 * 90),
                                                now + std::chrono::hours(24 * 30), now - std::chrono::hours(24 * 365));
    std::vector<std::pair<std::string, Date>> events;
    for (const auto& e : contents.events) events.emplace_back(e.title, e.startDate);
    // Six weekly occurrences less the excluded one and the moved one, plus the override.
    const std::vector<std::pair<std::string, Date>> expected{
        {"Climbing", utc(2026, 3, 2, 18)},          {"Climbing", utc(2026, 3, 9, 18)},
        {"Climbing", utc(2026, 3, 30, 18)},         {"Climbing", utc(2026, 4, 6, 18)},
        {"Climbing (late)", utc(2026, 3, 23, 19)},  {"Lake trip", utc(2026, 3, 20)},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(contents.events[0].calendarName, "Family");
    EXPECT_EQ(contents.events[0].endDate, utc(2026, 3, 2, 19, 30));
    EXPECT_TRUE(contents.events[5].isAllDay);
    EXPECT_NE(contents.events[0].id, contents.events[1].id);

    std::vector<std::string> titles;
    for (const auto& r : contents.reminders) titles.push_back(r.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Renew passport", "Called mum", "Pay rent"}));
    EXPECT_TRUE(contents.reminders[1].isCompleted);
    EXPECT_EQ(contents.reminders[2].dueDate, utc(2026, 4, 1, 9));
    EXPECT_EQ(contents.reminders[2].listName, "Family");

    const auto source = builder::calendarSource(contents.events, now);
    EXPECT_EQ(source.summary, "6 events across 1 calendar, including 4 upcoming. Only titles and times are retained locally.");
    EXPECT_EQ(source.documents[0].body, "Event: Climbing\nCalendar: Family\nTiming: Mar 2, 2026, 6:00\u202fPM\u20137:30\u202fPM "
                                        "(1h 30m).\nDay: Monday");
}

TEST(CalendarFiles, HostileCalendarsGiveWhatIsReadableAndNeverHang) {
    const Date now = utc(2026, 3, 12);
    const auto window = [&](std::string_view text) {
        return calendar_files::parse(text, "x", now - std::chrono::hours(24 * 90), now + std::chrono::hours(24 * 30),
                                     now - std::chrono::hours(24 * 365));
    };
    const std::string truncated = std::string(kCalendar).substr(0, 420);
    EXPECT_NO_THROW(window(truncated));
    EXPECT_TRUE(window("not a calendar").events.empty());
    EXPECT_TRUE(window("").events.empty());
    // Every second since 1990: bounded work, at most the occurrence cap.
    const auto busy = window("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nSUMMARY:S\r\nDTSTART:19900101T000000Z\r\n"
                             "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_LE(busy.events.size(), static_cast<std::size_t>(calendar_files::kMaxOccurrences));
    const auto daily = window("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d\r\nSUMMARY:D\r\nDTSTART:20260101T080000Z\r\n"
                              "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(daily.events.size(), 100u);  // January 1 to April 10
}

TEST(CalendarFiles, FindsEvolutionCalendarsAndNamesThem) {
    velmora::test::TempFolder home;
    test::writeFile(home / "evolution/calendar/system/calendar.ics", kCalendar);
    test::writeFile(home / "evolution/tasks/system/tasks.ics", kCalendar);
    const auto files = calendar_files::evolutionCalendarFiles(home.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(calendar_files::defaultCalendarName(files[0]), "Personal");
    EXPECT_EQ(calendar_files::defaultCalendarName("/x/Team Plans.ics"), "Team Plans");
}

constexpr const char* kCards =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
    "FN;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BC=\r\nller\r\nTEL;CELL:+49 170 1234567\r\n"
    "NICKNAME;QUOTED-PRINTABLE:J=FCrgi\r\nBDAY:1604-02-29\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n  Lee\r\nN:Lee;Ann;;;\r\nNICKNAME:ann lee\r\nORG:Acme\\, Inc.;R&D\r\n"
    "EMAIL;TYPE=INTERNET:ann@example.org\r\nitem1.X-ABRELATEDNAMES:Sam Lee\r\nitem1.X-ABLabel:_$!<Spouse>!$_\r\n"
    "item2.X-ABRELATEDNAMES:  \r\nBDAY:--0405\r\nUID:ann-1\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo Kim\r\nRELATED;TYPE=friend;VALUE=text:Cy\r\nRELATED:Dee\r\n"
    "RELATED;TYPE=spouse:urn:uuid:1234\r\nBDAY:19900615\r\nTEL;VALUE=uri:tel:+1-555-010-0199\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ng;Pat;Q;;\r\nEND:VCARD\r\n";

TEST(VCardContacts, ReadsEveryVersion) {
    const auto cards = vcard::parse(kCards);
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0].formattedName, "J\xC3\xBCrgen M\xC3\xBCller");
    EXPECT_EQ(cards[0].familyName, "M\xC3\xBCller");
    EXPECT_EQ(cards[0].nickname, "J\xC3\xBCrgi");  // quoted-printable without a charset, not UTF-8
    EXPECT_EQ(cards[0].birthdayYear, std::nullopt);
    EXPECT_EQ(cards[0].birthdayMonth, 2);
    EXPECT_EQ(cards[0].birthdayDay, 29);
    EXPECT_EQ(cards[0].phoneNumbers, (std::vector<std::string>{"+49 170 1234567"}));
    EXPECT_EQ(cards[1].formattedName, "Ann Lee");
    EXPECT_EQ(cards[1].organization, "Acme, Inc.");
    EXPECT_EQ(cards[1].uid, "ann-1");
    EXPECT_EQ(cards[1].emailAddresses, (std::vector<std::string>{"ann@example.org"}));
    EXPECT_EQ(cards[1].related, (std::vector<VCardContact::Relation>{{"Spouse", "Sam Lee"}, {"", ""}}));
    EXPECT_EQ(cards[1].birthdayMonth, 4);
    EXPECT_EQ(cards[2].related, (std::vector<VCardContact::Relation>{{"Friend", "Cy"}, {"", "Dee"}}));
    EXPECT_EQ(cards[2].birthdayYear, 1990);
    EXPECT_EQ(cards[2].phoneNumbers, (std::vector<std::string>{"+1-555-010-0199"}));
    EXPECT_EQ(vcard::normalizedPhoneNumber(cards[2].phoneNumbers[0]), "+15550100199");
    EXPECT_EQ(cards[3].formattedName, "Pat Q Ng");
    EXPECT_FALSE(cards[3].uid.empty());

    std::vector<LocalContactContextPerson> people;
    for (const auto& card : cards) people.push_back(vcard::contextPerson(card));
    EXPECT_EQ(people[1].relationships, (std::vector<std::string>{"Spouse: Sam Lee"}));
    const auto source = builder::contactsSource(people, utc(2026, 1, 1));
    ASSERT_EQ(source.documents.size(), 4u);
    EXPECT_EQ(source.documents[0].body, "Name: Ann Lee\nOrganization: Acme, Inc.\nRelationship labels: Spouse: Sam Lee\n"
                                        "Birthday: April 5 (month and day only)");
    EXPECT_EQ(source.documents[1].body, "Name: Bo Kim\nRelationship labels: Friend: Cy \u2022 Dee\nBirthday: June 15 "
                                        "(month and day only)");
    EXPECT_EQ(source.summary, "4 people available to local Tolva; 2 include relationship labels. Phone numbers, emails, "
                              "addresses, and notes are never retained.");
    for (const auto& doc : source.documents) EXPECT_EQ(doc.body.find("555"), std::string::npos);
}

TEST(VCardContacts, HostileCardsAreSkippedNotFatal) {
    std::string huge = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ok Person\r\nNOTE:" + std::string(10 * 1024 * 1024, 'x') +
                       "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Folded" + std::string(1, '\n');
    for (int i = 0; i < 150000; ++i) huge += " yy\n";  // 300 KB once unfolded
    huge += "END:VCARD\r\nBEGIN:VCARD\r\nFN:Unfinished\r\n";
    const auto cards = vcard::parse(huge);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].formattedName, "Ok Person");
    EXPECT_TRUE(cards[1].formattedName.empty());  // its over-long FN line was dropped
    EXPECT_TRUE(vcard::parse("FN:nobody\r\nEND:VCARD\r\n").empty());
    EXPECT_TRUE(vcard::parse(std::string("\0\0\xFF", 3)).empty());
}

TEST(VCardContacts, FindsContactFiles) {
    velmora::test::TempFolder data;
    test::writeFile(data / "contacts/default/a.vcf", kCards);
    test::writeFile(data / "contacts/work/b.VCF", kCards);
    test::writeFile(data / "contacts/notes.txt", "x");
    const auto files = vcard::contactFiles(data.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(vcard::readFile(files[0]).size(), 4u);
    EXPECT_THROW(vcard::readFile(data / "missing.vcf"), std::runtime_error);
}

}  // namespace
}  // namespace velmora::lifecontext
