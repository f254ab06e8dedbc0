#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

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

// A weekly event in Tokyo whose second occurrence was moved, written as one desktop calendar
// does: the override carries DTEND and an invalid DURATION:PT0S.
constexpr const char* kTokyoCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\n"
    "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\nDTSTART;TZID=Asia/Tokyo:20260302T090000\r\n"
    "DTEND;TZID=Asia/Tokyo:20260302T093000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:standup\r\nRECURRENCE-ID;TZID=Asia/Tokyo:20260309T090000\r\nSUMMARY:Standup moved\r\n"
    "DTSTART;TZID=Asia/Tokyo:20260309T110000\r\nDTEND;TZID=Asia/Tokyo:20260309T120000\r\nDURATION:PT0S\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(CalendarFiles, OverridesMatchTheirOccurrenceInTheEventsOwnZoneWhateverTheMachinesZone) {
    const Date now = utc(2026, 3, 12);
    for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        const velmora::test::ScopedEnvironment tz("TZ", zone);
        ::tzset();
        const auto contents = calendar_files::parse(kTokyoCalendar, "x", now - std::chrono::hours(24 * 30),
                                                    now + std::chrono::hours(24 * 30), now);
        std::vector<std::tuple<std::string, Date, Date>> events;
        for (const auto& e : contents.events) events.emplace_back(e.title, e.startDate, e.endDate);
        const std::vector<std::tuple<std::string, Date, Date>> expected{
            {"Standup", utc(2026, 3, 2, 0), utc(2026, 3, 2, 0, 30)},
            {"Standup", utc(2026, 3, 16, 0), utc(2026, 3, 16, 0, 30)},
            {"Standup moved", utc(2026, 3, 9, 2), utc(2026, 3, 9, 3)},  // DTEND, not the zero DURATION
        };
        EXPECT_EQ(events, expected) << zone;
    }
    ::unsetenv("TZ");
    ::tzset();
}

TEST(CalendarFiles, TheWindowIsHalfOpen) {
    const std::string calendar =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:before\r\nSUMMARY:Ends at the start\r\nDTSTART;VALUE=DATE:20260305\r\n"
        "DTEND;VALUE=DATE:20260306\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:first\r\nSUMMARY:First day\r\n"
        "DTSTART;VALUE=DATE:20260306\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:end\r\nSUMMARY:At the end\r\n"
        "DTSTART:20260310T000000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Weekly all day\r\n"
        "DTSTART;VALUE=DATE:20260226\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto contents = calendar_files::parse(calendar, "x", utc(2026, 3, 6), utc(2026, 3, 10), utc(2026, 3, 6));
    std::vector<std::string> titles;
    for (const auto& e : contents.events) titles.push_back(e.title);
    // The weekly one falls on March 5 (ending where the window starts), then March 12.
    EXPECT_EQ(titles, (std::vector<std::string>{"First day"}));
}

TEST(CalendarFiles, HostileFilesAreBoundedPerFile) {
    const Date now = utc(2026, 3, 12);
    std::string many = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 200; ++i)
        many += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) +
                "\r\nSUMMARY:S\r\nDTSTART:19000101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
    many += "BEGIN:VEVENT\r\nUID:kept\r\nSUMMARY:Dinner\r\nDTSTART:20260313T190000Z\r\nEND:VEVENT\r\n";
    // One huge line beside them: left out, the rest still read.
    many += "BEGIN:VEVENT\r\nUID:big\r\nSUMMARY:" + std::string(4 << 20, 'x') + "\r\nDTSTART:20260313T100000Z\r\nEND:VEVENT\r\n";
    many += "END:VCALENDAR\r\n";
    const auto contents = calendar_files::parse(many, "x", now, now + std::chrono::hours(24 * 7), now);
    EXPECT_LE(contents.events.size(), static_cast<std::size_t>(calendar_files::kMaxOccurrencesPerFile) + 2);
    bool dinner = false, big = false;
    for (const auto& e : contents.events) {
        dinner = dinner || e.title == "Dinner";
        big = big || e.id == "big";
    }
    EXPECT_TRUE(dinner);
    EXPECT_TRUE(big);  // kept, with the default title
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

TEST(VCardContacts, RelationsOfEveryAddressBook) {
    const auto cards = vcard::parse(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nX-EVOLUTION-SPOUSE:Sam Lee\r\nX-EVOLUTION-MANAGER:Pat Boss\r\n"
        "X-EVOLUTION-ASSISTANT:Cy Help\r\nX-EVOLUTION-SPOUSE:\r\nX-ABRELATEDNAMES;TYPE=friend:Dee\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(vcard::contextPerson(cards[0]).relationships,
              (std::vector<std::string>{"Spouse: Sam Lee", "Manager: Pat Boss", "Assistant: Cy Help", "Friend: Dee"}));
}

TEST(VCardContacts, HostileSizesStayLinearAndBounded) {
    // Quoted-printable soft breaks over a whole megabyte: once quadratic.
    std::string softBreaks = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Qp\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    for (int i = 0; i < 200000; ++i) softBreaks += "=41=\r\n";
    softBreaks += "x\r\nEND:VCARD\r\n";
    ASSERT_EQ(vcard::parse(softBreaks).size(), 1u);
    std::string empty;
    for (std::size_t i = 0; i < vcard::kMaxCards + 10; ++i) empty += "BEGIN:VCARD\r\nEND:VCARD\r\n";
    EXPECT_EQ(vcard::parse(empty).size(), vcard::kMaxCards);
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
