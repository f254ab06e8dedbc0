#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "profile/self_map_rules.h"

namespace velmora::ui::profile {

// The self map and account context cards' rules as QML calls them; see self_map_rules.h.
// Each takes appModel.personalization (and appModel.vault.sources where the vault counts).
class SelfMapRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantList tiles(const QVariant& snapshot, const QVariantList& vaultSources) {
        return rules::selfMapTiles(snapshot.toMap(), vaultSources);
    }
    Q_INVOKABLE static QVariantList memoryAnchors(const QVariant& snapshot) {
        return rules::memoryAnchors(snapshot.toMap());
    }
    Q_INVOKABLE static QVariantList pulseStats(const QVariant& snapshot, const QVariantList& vaultSources) {
        return rules::pulseStats(snapshot.toMap(), vaultSources);
    }
    Q_INVOKABLE static QString continuityLine(const QVariant& snapshot) {
        return rules::continuityLine(snapshot.toMap());
    }
    Q_INVOKABLE static QVariantList factRows(const QVariant& snapshot) { return rules::factRows(snapshot.toMap()); }
    Q_INVOKABLE static QVariantList recapRows(const QVariant& snapshot) { return rules::recapRows(snapshot.toMap()); }
    Q_INVOKABLE static QVariantList standoutTraits(const QVariant& snapshot) {
        return rules::standoutTraits(snapshot.toMap());
    }
    Q_INVOKABLE static QString standoutTraitsLine(const QVariant& snapshot) {
        return rules::standoutTraitsLine(snapshot.toMap());
    }
    Q_INVOKABLE static QVariantMap linkedChatGPT(const QVariant& snapshot) {
        return rules::linkedChatGPT(snapshot.toMap());
    }
};

}  // namespace velmora::ui::profile
