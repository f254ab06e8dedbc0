#include "app/account/account_form.h"

#include <QChar>
#include <QUrl>

#include "app/text_helpers.h"

namespace velmora::app::account_form {

QString decimalDigits(const QString& text) {
    QString digits;
    for (const char32_t c : text.toUcs4()) {
        // Only decimal digits (category Nd) have a digit value from 0 to 9 in every script;
        // superscripts and other numerals are not decimal digits.
        if (QChar::category(c) != QChar::Number_DecimalDigit) continue;
        const int value = QChar::digitValue(c);
        if (value >= 0 && value <= 9) digits.append(QChar(u'0' + value));
    }
    return digits;
}

namespace {

QString usTenDigits(const QString& text) {
    QString digits = decimalDigits(text);
    if (digits.size() == 11 && digits.startsWith(u'1')) digits.remove(0, 1);
    return digits.size() == 10 ? digits : QString();
}

// The digits of a field, or none when it has no digits.
std::optional<int> fieldNumber(const QString& text, int requiredLength = 0) {
    const QString digits = decimalDigits(text);
    if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
    if (requiredLength != 0 && digits.size() != requiredLength) return std::nullopt;
    return digits.toInt();
}

}  // namespace

QString normalizedPhoneNumber(const QString& text) {
    const QString digits = usTenDigits(text);
    return digits.isNull() ? QString() : QStringLiteral("+1") + digits;
}

QString formatPhoneNumber(const QString& text) {
    const QString d = usTenDigits(text);
    if (d.isNull()) return text;
    return QStringLiteral("+1 (%1) %2-%3").arg(d.left(3), d.mid(3, 3), d.right(4));
}

QString normalizedVerificationCode(const QString& text) { return decimalDigits(text).left(6); }

std::optional<QDate> signupBirthday(const QString& month, const QString& day, const QString& year) {
    const auto m = fieldNumber(month);
    const auto d = fieldNumber(day);
    const auto y = fieldNumber(year, 4);
    if (!m || !d || !y) return std::nullopt;
    // QDate refuses days that do not exist instead of rolling them over.
    const QDate date(*y, *m, *d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

bool isAtLeast18(const QDate& birthday, const QDate& today) {
    const QDate adult = birthday.addYears(18);
    return adult.isValid() && adult <= today;
}

QString signupBirthdayISOString(const QDate& birthday) { return birthday.toString(QStringLiteral("yyyy-MM-dd")); }

QString signupProfileValidationMessage(bool createAccount, const QString& displayName, const QString& month,
                                       const QString& day, const QString& year, const QDate& today) {
    if (!createAccount) return {};
    if (trimmedNonEmpty(displayName).isNull()) return QString::fromUtf8(kMissingNameMessage);
    const auto birthday = signupBirthday(month, day, year);
    if (!birthday) return QString::fromUtf8(kInvalidBirthdayMessage);
    if (!isAtLeast18(*birthday, today)) return QString::fromUtf8(kUnderAgeMessage);
    return {};
}

QString accountServerLabel(const QString& baseURL) {
    const QString host = QUrl(baseURL).host();
    return host.isEmpty() ? baseURL : host;
}

bool isRecoverableVerificationCodeFailure(const QString& message) {
    const QString lower = message.toLower();
    for (const char* phrase : {"expired", "invalid code", "invalid verification", "incorrect code"}) {
        if (lower.contains(QLatin1String(phrase))) return true;
    }
    return false;
}

}  // namespace velmora::app::account_form
