#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace velmora::app::account_form {

// The decimal digits of a text in order, each mapped to its ASCII digit whatever its script
// (Arabic-Indic, fullwidth, ...); every other character, other numerals included, is dropped.
QString decimalDigits(const QString& text);

// "+1" and ten digits for a US number typed with any punctuation, or with a leading 1; else null.
QString normalizedPhoneNumber(const QString& text);
// "+1 (555) 123-4567" for a US number; any other text comes back unchanged.
QString formatPhoneNumber(const QString& text);
// At most the first six digits.
QString normalizedVerificationCode(const QString& text);

// The calendar date of the three form fields (a four-digit year), when such a day exists.
std::optional<QDate> signupBirthday(const QString& month, const QString& day, const QString& year);
// Both dates are calendar days of one time zone (the device's), so the answer does not
// flip a day early or late away from UTC. 29 February counts from 28 February in common years.
bool isAtLeast18(const QDate& birthday, const QDate& today);
QString signupBirthdayISOString(const QDate& birthday);

// The first problem of the sign-up profile, or null.
QString signupProfileValidationMessage(bool createAccount, const QString& displayName, const QString& month,
                                       const QString& day, const QString& year, const QDate& today);

// The account server's host name, or the whole address when it has none.
QString accountServerLabel(const QString& baseURL);

// The server's answer says the code was wrong or too old, so a new code helps.
bool isRecoverableVerificationCodeFailure(const QString& message);

inline constexpr const char* kInvalidPhoneMessage = "Enter a 10 digit US phone number.";
inline constexpr const char* kMissingNameMessage = "Add your name so Tolva can recognize this Velmora account.";
inline constexpr const char* kInvalidBirthdayMessage = "Add a valid birthday. Velmora accounts are 18+.";
inline constexpr const char* kUnderAgeMessage = "Velmora accounts are for adults 18 and over.";
inline constexpr const char* kNoCodeSentMessage = "Send a code before verifying.";
inline constexpr const char* kShortCodeMessage = "Enter the six-digit code Velmora sent you.";
inline constexpr const char* kUnreadableSignInMessage =
    "Velmora accepted the code, but this build could not finish reading the sign-in response. I hid the raw "
    "account data. Tap Resend code and try the newest code.";
inline constexpr const char* kExpiredCodeMessage =
    "That code expired or was invalid. Enter the newest code, or tap Resend code.";
inline constexpr const char* kProfileNotSavedWarning =
    "Your Velmora account is ready, but the profile basics did not save yet. You can finish them in Velmora later. ";
inline constexpr const char* kContextNotSyncedWarning =
    "You are signed in. Some Velmora context did not finish syncing yet, so Tolva will retry from the local "
    "workspace. ";
inline constexpr const char* kBusySignOutMessage = "Let the current operation finish before disconnecting Velmora.";

}  // namespace velmora::app::account_form
