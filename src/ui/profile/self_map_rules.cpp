#include "profile/self_map_rules.h"

#include <algorithm>

#include "ui/linux_wording.h"

namespace velmora::ui::profile::rules {
namespace {

QVariantMap bundle(const QVariantMap& snapshot) { return snapshot.value("contextBundle").toMap(); }

QVariantList bundleList(const QVariantMap& snapshot, const char* name) { return bundle(snapshot).value(name).toList(); }

int count(const QVariantMap& map, const char* name) { return int(map.value(name).toList().size()); }

// The first vault source of this kind, or an empty map.
QVariantMap firstSource(const QVariantList& sources, const QString& kind) {
    for (const auto& source : sources) {
        const QVariantMap map = source.toMap();
        if (map.value("kind").toString() == kind) return map;
    }
    return {};
}

QVariantMap tile(const QString& title, const QString& symbol, const QString& value, const QString& detail) {
    return {{"title", title}, {"symbol", symbol}, {"value", value}, {"detail", detail}};
}

QVariantList titledRows(const QVariantList& records, const char* detailKey) {
    QVariantList rows;
    for (const auto& record : records) {
        const QVariantMap map = record.toMap();
        rows.append(QVariantMap{{"id", map.value("id").toString()},
                                {"title", map.value("title").toString()},
                                {"detail", map.value(detailKey).toString()}});
    }
    return rows;
}

}  // namespace

QString friendlyMemorySummary(const QString& summary) {
    QString text = summary;
    text.remove(QStringLiteral("User:"));
    text.remove(QStringLiteral("Assistant:"));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("A small memory anchor Tolva can use when it helps.") : text;
}

int traitRecordCount(const QVariantMap& snapshot, const QVariantList& vaultSources) {
    const QVariantMap traits = firstSource(vaultSources, QStringLiteral("traits"));
    if (!traits.isEmpty()) return traits.value("recordCount").toInt();
    return snapshot.value("totalTraitCount").toInt();
}

QVariantList selfMapTiles(const QVariantMap& snapshot, const QVariantList& vaultSources) {
    const QVariantList memories = bundleList(snapshot, "memories");
    const QString memoryDetail = memories.isEmpty()
                                     ? QStringLiteral("Personal anchors appear here after sync.")
                                     : friendlyMemorySummary(memories.front().toMap().value("summary").toString());

    const int traitValue = std::max(traitRecordCount(snapshot, vaultSources), snapshot.value("totalTraitCount").toInt());
    const QVariantList readTraits = firstSource(vaultSources, QStringLiteral("tolvaRead")).value("traits").toList();
    const QVariantList standout = bundleList(snapshot, "standoutTraits");
    QString traitDetail = QStringLiteral("Signals Tolva can use with uncertainty.");
    if (!readTraits.isEmpty()) {
        traitDetail = readTraits.front().toMap().value("title").toString();
    } else if (!standout.isEmpty()) {
        traitDetail = standout.front().toMap().value("name").toString();
    }

    const QStringList connected = snapshot.value("connectedSources").toStringList();
    QString sourceDetail = QStringLiteral("Connected context stays legible.");
    if (!connected.isEmpty()) {
        sourceDetail = connected.front();
    } else if (!vaultSources.isEmpty()) {
        sourceDetail = vaultSources.front().toMap().value("title").toString();
    }

    const bool hasUpload = !firstSource(vaultSources, QStringLiteral("localChatGPT")).isEmpty();
    return {
        tile(QStringLiteral("Memories"), QStringLiteral("sparkles"), QString::number(memories.size()), memoryDetail),
        tile(QStringLiteral("Traits"), QStringLiteral("person.crop.circle.badge.checkmark"), QString::number(traitValue),
             traitDetail),
        tile(QStringLiteral("Sources"), QStringLiteral("square.grid.2x2.fill"),
             QString::number(std::max(connected.size(), vaultSources.size())), sourceDetail),
        tile(QStringLiteral("Private local"), QStringLiteral("lock.fill"),
             hasUpload ? QStringLiteral("On") : QStringLiteral("Ready"),
             hasUpload ? linuxWording(QStringLiteral("ChatGPT import stays on this Mac."))
                       : QStringLiteral("Add a private ChatGPT export if you want.")),
    };
}

QVariantList memoryAnchors(const QVariantMap& snapshot) {
    QVariantList rows;
    for (const auto& memory : bundleList(snapshot, "memories")) {
        const QVariantMap map = memory.toMap();
        rows.append(QVariantMap{{"id", map.value("id").toString()},
                                {"text", friendlyMemorySummary(map.value("summary").toString())}});
    }
    return rows;
}

QVariantList pulseStats(const QVariantMap& snapshot, const QVariantList& vaultSources) {
    const int traits = std::max(traitRecordCount(snapshot, vaultSources), snapshot.value("totalTraitCount").toInt());
    auto pair = [](const QString& label, qsizetype value) {
        return QVariantMap{{"label", label}, {"value", QString::number(value)}};
    };
    return {pair(QStringLiteral("Traits"), traits),
            pair(QStringLiteral("Recaps"), bundleList(snapshot, "recaps").size()),
            pair(QStringLiteral("Apps"), count(snapshot, "connectedSources")),
            pair(QStringLiteral("Life threads"), count(snapshot, "lifeThreads"))};
}

QString continuityLine(const QVariantMap& snapshot) {
    if (!snapshot.contains("recentSoloThreadRecap")) return {};
    return QStringLiteral("Recent Velmora continuity: ") + snapshot.value("recentSoloThreadRecap").toString();
}

QVariantList factRows(const QVariantMap& snapshot) { return titledRows(bundleList(snapshot, "profileFacts"), "value"); }

QVariantList recapRows(const QVariantMap& snapshot) { return titledRows(bundleList(snapshot, "recaps"), "summary"); }

QVariantList standoutTraits(const QVariantMap& snapshot) {
    QVariantList tiles;
    for (const auto& trait : bundleList(snapshot, "standoutTraits")) {
        const QVariantMap map = trait.toMap();
        tiles.append(QVariantMap{{"id", map.value("id").toString()},
                                 {"name", map.value("name").toString()},
                                 {"category", map.value("category").toString()}});
    }
    return tiles;
}

QString standoutTraitsLine(int shown, int total) {
    if (shown < total) {
        return QStringLiteral("Showing %1 of %2 synced traits. The full trait graph stays searchable in your local vault.")
            .arg(shown)
            .arg(total);
    }
    return QStringLiteral("All synced standout traits are surfaced here.");
}

QString standoutTraitsLine(const QVariantMap& snapshot) {
    return standoutTraitsLine(int(bundleList(snapshot, "standoutTraits").size()), snapshot.value("totalTraitCount").toInt());
}

QVariantMap linkedChatGPT(const QVariantMap& snapshot) {
    const QStringList topics = snapshot.value("chatGPTTopics").toStringList();
    const QString instructions = snapshot.value("chatGPTCustomInstructions").toString();
    return {{"shown", !topics.isEmpty() || !instructions.isEmpty()},
            {"topics", topics.join(QStringLiteral(", "))},
            {"instructions", instructions}};
}

}  // namespace velmora::ui::profile::rules
