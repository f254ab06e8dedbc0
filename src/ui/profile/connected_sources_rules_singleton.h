#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/connected_sources_rules.h"

namespace velmora::ui::profile {

// The connected sources card's rules as QML calls them; see connected_sources_rules.h.
class ConnectedSourcesRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantMap style(const QString& name) { return rules::connectedSourceStyle(name); }
    Q_INVOKABLE static QVariantMap tileStyle(const QVariantMap& summary) { return rules::unifiedTileStyle(summary); }
    Q_INVOKABLE static QVariantMap vaultSourceStyle(const QString& kind, const QString& providerLabel, const QString& title) {
        return rules::vaultSourceStyle(kind, providerLabel, title);
    }
    Q_INVOKABLE static QString countText(int count) { return rules::documentCountText(count); }
    Q_INVOKABLE static QVariantMap locationBadge(const QString& location) { return rules::sourceLocationBadge(location); }
    Q_INVOKABLE static int columns(double width, double minimum, double spacing) {
        return rules::adaptiveColumns(width, minimum, spacing);
    }
    Q_INVOKABLE static QString makerWebSite() { return rules::makerWebSite(); }
};

}  // namespace velmora::ui::profile
