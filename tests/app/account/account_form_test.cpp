#include <gtest/gtest.h>

#include "app/account/account_form.h"
#include "app/text_helpers.h"

namespace velmora::app::account_form {
namespace {

TEST(AccountForm, PhoneNumbersKeepOnlyDecimalDigitsAsASCII) {
    const struct {
        const char* typed;
        const char* normalized;  // nullptr: none
    } cases[] = {
        {"(555) 123-4567", "+15551234567"},
        {"555.123.4567", "+15551234567"},
        {"1 555 123 4567", "+15551234567"},
        {"+1-555-123-4567", "+15551234567"},
        {"555 123 456", nullptr},          // nine digits
        {"2 555 123 4567", nullptr},       // eleven, not starting with 1
        {"٥٥٥١٢٣٤٥٦٧", "+15551234567"},    // Arabic-Indic digits
        {"５５５１２３４５６７", "+15551234567"},  // fullwidth digits
        {"555123456²", nullptr},           // a superscript is no decimal digit
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString result = normalizedPhoneNumber(QString::fromUtf8(c.typed));
        if (c.normalized) {
            EXPECT_EQ(result, QString::fromUtf8(c.normalized));
        } else {
            EXPECT_TRUE(result.isNull()) << result.toStdString();
        }
    }
}

TEST(AccountForm, DisplayFormAndCodes) {
    EXPECT_EQ(formatPhoneNumber("+15551234567"), "+1 (555) 123-4567");
    EXPECT_EQ(formatPhoneNumber("5551234567"), "+1 (555) 123-4567");
    EXPECT_EQ(formatPhoneNumber("12345"), "12345");
    EXPECT_EQ(normalizedVerificationCode("1 2 3 4 5 6 7 8"), "123456");
    EXPECT_EQ(normalizedVerificationCode("123-45"), "12345");
    EXPECT_EQ(normalizedVerificationCode(QString::fromUtf8("١٢٣٤٥٦")), "123456");
}

TEST(AccountForm, BirthdaysMustBeRealDaysWithFourDigitYears) {
    const struct {
        const char *month, *day, *year;
        bool valid;
    } cases[] = {
        {"02", "29", "2004", true}, {"02", "30", "2004", false}, {"02", "29", "2005", false},
        {"13", "01", "2000", false}, {"04", "31", "2000", false}, {"1", "2", "99", false},
        {"", "2", "1999", false},   {"12", "31", "1999", true},  {"1a", "2b", "1999", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.day + "/" + c.year);
        EXPECT_EQ(signupBirthday(c.month, c.day, c.year).has_value(), c.valid);
    }
    EXPECT_EQ(signupBirthdayISOString(QDate(2004, 2, 9)), "2004-02-09");
}

TEST(AccountForm, AgeIsCountedInCalendarDaysOfOneZone) {
    const QDate today(2026, 12, 14);
    EXPECT_TRUE(isAtLeast18(QDate(2008, 12, 14), today));
    EXPECT_FALSE(isAtLeast18(QDate(2008, 12, 15), today));  // the 18th birthday is tomorrow
    // Born on 29 February: adult on 28 February of a common year.
    EXPECT_TRUE(isAtLeast18(QDate(2008, 2, 29), QDate(2026, 2, 28)));
    EXPECT_FALSE(isAtLeast18(QDate(2008, 2, 29), QDate(2026, 2, 27)));
}

TEST(AccountForm, ProfileValidationInOrder) {
    const QDate today(2026, 12, 14);
    const struct {
        bool createAccount;
        const char *name, *month, *day, *year;
        const char* message;
    } cases[] = {
        {false, "", "", "", "", nullptr},
        {true, "  ", "01", "01", "1990", kMissingNameMessage},
        {true, "Ada", "02", "30", "1990", kInvalidBirthdayMessage},
        {true, "Ada", "12", "15", "2008", kUnderAgeMessage},
        {true, "Ada", "12", "14", "2008", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message =
            signupProfileValidationMessage(c.createAccount, c.name, c.month, c.day, c.year, today);
        if (c.message) {
            EXPECT_EQ(message, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(message.isNull());
        }
    }
}

TEST(AccountForm, WarningsAndRecoverableFailures) {
    EXPECT_EQ(mergeWarnings("  one  ", QString()), "one");
    EXPECT_TRUE(mergeWarnings(" \n", "\t").isNull());
    EXPECT_EQ(mergeWarnings("first", "second"), "first second");
    EXPECT_TRUE(trimmedNonEmpty(" \n ").isNull());
    EXPECT_TRUE(isRecoverableVerificationCodeFailure("Code EXPIRED"));
    EXPECT_TRUE(isRecoverableVerificationCodeFailure("Invalid verification attempt"));
    EXPECT_TRUE(isRecoverableVerificationCodeFailure("incorrect code"));
    EXPECT_FALSE(isRecoverableVerificationCodeFailure("Could not connect to the server."));
}

}  // namespace
}  // namespace velmora::app::account_form
