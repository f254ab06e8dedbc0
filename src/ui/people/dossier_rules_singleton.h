#pragma once
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/people/dossier_rules.h"
#include "records/enum_coding.h"
#include "relationships/people_conversation_draft.h"

namespace velmora::ui::people {

// The dossier's rules for what its sheets hold themselves (a draft, a choice of keepsakes), as
// QML calls them (DossierRules.keepsakeCounter(...)); see app/people/dossier_rules.h.
class DossierRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString limitedKeepsakeDraft(const QString& draft) {
        const auto limited = app::people::limitedKeepsakeDraft(draft.toStdString());
        return limited.size() == static_cast<std::size_t>(draft.toUtf8().size()) ? draft : QString::fromStdString(limited);
    }
    // The counter in Linux wording ("12/600 · Saved on this computer, ...").
    Q_INVOKABLE static QString keepsakeCounter(const QString& draft) {
        return QString::fromStdString(app::people::keepsakeCounter(draft.toStdString()));
    }
    Q_INVOKABLE static bool canSaveKeepsake(const QString& draft) {
        return app::people::canSaveKeepsake(draft.toStdString());
    }
    // The three intents in order: intent, symbol, title, subtitle.
    Q_INVOKABLE static QVariantList conversationIntents() {
        QVariantList list;
        for (const auto& shown : app::people::kConversationIntents) {
            list.append(QVariantMap{{"intent", text(records::rawValue(shown.intent))},
                                    {"symbol", text(shown.symbol)},
                                    {"title", text(shown.title)},
                                    {"subtitle", text(shown.subtitle)}});
        }
        return list;
    }
    Q_INVOKABLE static QString opening(const QString& intent, const QString& name) {
        const auto parsed = records::fromRawValue<relationships::PeopleConversationIntent>(intent.toStdString());
        return parsed ? QString::fromStdString(relationships::opening(*parsed, name.toStdString())) : QString();
    }
    Q_INVOKABLE static QStringList toggledKeepsake(const QStringList& selected, const QString& keepsakeID) {
        std::set<std::string> ids;
        for (const auto& id : selected) ids.insert(id.toStdString());
        QStringList out;
        for (const auto& id : app::people::toggledKeepsake(ids, keepsakeID.toStdString())) out.append(QString::fromStdString(id));
        return out;
    }
    Q_INVOKABLE static int maximumSelectedKeepsakes() { return int(app::people::kMaximumSelectedKeepsakes); }
    Q_INVOKABLE static bool canOpenConversation(bool isOpening, bool hasExistingDraft, bool isSending,
                                                const QString& opening) {
        return app::people::canOpenConversation(isOpening, hasExistingDraft, isSending, opening.toStdString());
    }
    Q_INVOKABLE static bool dimsOpenButton(bool hasExistingDraft, bool isSending) {
        return app::people::dimsOpenButton(hasExistingDraft, isSending);
    }
    Q_INVOKABLE static bool isBlank(const QString& text) { return !app::people::canSaveKeepsake(text.toStdString()); }

private:
    static QString text(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }
};

}  // namespace velmora::ui::people
