#pragma once
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "app/account/account_form.h"
#include "ui/signin/sign_in_rules.h"

namespace velmora::ui::signin {

// The sign-in and safety rules as QML calls them (SignInRules.headerTitle(...)); see sign_in_rules.h.
class SignInRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString headerTitle(bool verify, bool create) { return rules::headerTitle(verify, create); }
    Q_INVOKABLE static QString headerSubtitle(bool verify, bool create) { return rules::headerSubtitle(verify, create); }
    Q_INVOKABLE static QString cardTitle(bool verify, bool create) { return rules::cardTitle(verify, create); }
    Q_INVOKABLE static QString cardSubtitle(bool verify, bool create, const QString& lastSent, const QString& typed) {
        return rules::cardSubtitle(verify, create, lastSent, typed);
    }
    Q_INVOKABLE static QString stageSymbol(bool verify) { return rules::stageSymbol(verify); }
    Q_INVOKABLE static QString primaryButtonTitle(bool verify, bool create) {
        return rules::primaryButtonTitle(verify, create);
    }
    Q_INVOKABLE static QString primaryButtonSymbol(bool verify) { return rules::primaryButtonSymbol(verify); }
    Q_INVOKABLE static QString resendLabel(bool sending, int seconds) { return rules::resendLabel(sending, seconds); }
    // What the code entry keeps of the typed or pasted text.
    Q_INVOKABLE static QString normalizedCode(const QString& text) {
        return app::account_form::normalizedVerificationCode(text);
    }
    Q_INVOKABLE static QString phoneHint(const QString& typed) { return rules::phoneHint(typed); }
    Q_INVOKABLE static QVariantList trustRows(bool create) { return rules::trustRows(create); }
    Q_INVOKABLE static QString noticeSymbol(bool warning) { return rules::noticeSymbol(warning); }
    Q_INVOKABLE static QString focusField(bool verify, bool create) { return rules::focusField(verify, create); }
    Q_INVOKABLE static QString survivalCardPlacement(bool verify, bool open) {
        return rules::survivalCardPlacement(verify, open);
    }
    Q_INVOKABLE static QVariantMap signedOutSurvivalPack() {
        return rules::survivalPackMap(rules::signedOutSurvivalPack());
    }
    Q_INVOKABLE static QVariantList survivalActions(bool hasAsk) { return rules::survivalActions(hasAsk); }
    Q_INVOKABLE static QUrl survivalPackSuggestedFile() { return rules::survivalPackSuggestedFile(); }
    Q_INVOKABLE static QString saveTextFile(const QUrl& file, const QString& text) {
        return rules::saveTextFile(file, text);
    }
};

}  // namespace velmora::ui::signin
