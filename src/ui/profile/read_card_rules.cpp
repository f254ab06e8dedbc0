#include "profile/read_card_rules.h"

#include <QVariantMap>

namespace velmora::ui::profile::rules {

QString readTraitsChip(int traitCount) {
    return traitCount > 0 ? QString::number(traitCount) + QStringLiteral(" local traits") : QString();
}

QString readText(const QVariant& readSource) {
    if (!readSource.isValid() || readSource.isNull()) {
        return QStringLiteral("Tolva has not built a local read yet. Refresh your vault and it will infer traits from "
                              "the data already on this device.");
    }
    return readSource.toMap().value(QStringLiteral("summary")).toString();
}

QVariantList readTraits(const QVariant& readSource) {
    return readSource.toMap().value(QStringLiteral("interpretedTraits")).toList();
}

QStringList traitEvidenceLines(const QStringList& evidence) { return evidence.mid(0, 2); }

}  // namespace velmora::ui::profile::rules
