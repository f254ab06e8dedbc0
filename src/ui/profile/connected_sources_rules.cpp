#include "profile/connected_sources_rules.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "ui/linux_wording.h"

namespace velmora::ui::profile::rules {
namespace {

QString rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)).name(); }

struct StyleRow {
    const char* key;
    const char* symbol;
    const char* monogram;
    QString background;
    QString foreground;
};

const std::vector<StyleRow>& styles() {
    static const std::vector<StyleRow> rows{
        {"youtube", "play.fill", "", rgb(0.91, 0.16, 0.19), "white"},
        {"pinterest", "", "P", rgb(0.78, 0.07, 0.13), "white"},
        {"twitter", "", "X", "ink", "white"},
        {"eventbrite", "ticket.fill", "", rgb(0.98, 0.4, 0.13), "white"},
        {"tiktok", "music.note", "", rgb(0.07, 0.09, 0.12), "white"},
        {"google calendar", "calendar", "", rgb(0.18, 0.47, 0.94), "white"},
        {"apple music", "music.note", "", rgb(0.96, 0.19, 0.52), "white"},
        {"chatgpt", "sparkles", "", rgb(0.11, 0.54, 0.44), "white"},
        {"location", "location.fill", "", rgb(0.2, 0.49, 0.94), "white"},
        {"photos", "photo.on.rectangle.angled", "", rgb(0.99, 0.73, 0.18), "white"},
    };
    return rows;
}

}  // namespace

QVariantMap connectedSourceStyle(const QString& name) {
    const QString key = name.trimmed().toLower();
    StyleRow chosen{"", "square.grid.2x2.fill", "", "secondary", "ink"};
    for (const auto& row : styles()) {
        if (key == QLatin1String(row.key)) {
            chosen = row;
            break;
        }
    }
    return {{"title", name},
            {"symbolName", QString::fromLatin1(chosen.symbol)},
            {"monogram", QString::fromLatin1(chosen.monogram)},
            {"iconBackground", chosen.background},
            {"iconForeground", chosen.foreground}};
}

QVariantMap unifiedTileStyle(const QVariantMap& summary) {
    const QString provider = summary.value("provider").toString();
    QVariantMap style = connectedSourceStyle(provider.isEmpty() ? summary.value("title").toString() : provider);
    style.insert("title", summary.value("title").toString());
    return style;
}

QVariantMap vaultSourceStyle(const QString& kind, const QString& providerLabel, const QString& title) {
    if (kind == QLatin1String("tolvaRead")) {
        return {{"title", title}, {"symbolName", QString()}, {"monogram", QStringLiteral("T")},
                {"iconBackground", QStringLiteral("accentSoftTile")}, {"iconForeground", QStringLiteral("accent")}};
    }
    return connectedSourceStyle(providerLabel.isEmpty() ? title : providerLabel);
}

QString documentCountText(int count) {
    if (count < 1) return {};
    return QString::number(count) + QStringLiteral(" local doc") + (count == 1 ? QString() : QStringLiteral("s"));
}

QVariantMap sourceLocationBadge(const QString& location) {
    if (location == QLatin1String("velmoraCloud"))
        return {{"symbol", "cloud.fill"}, {"label", "Velmora cloud"}, {"textColor", rgb(0.2, 0.43, 0.88)},
                {"fill", rgb(0.88, 0.93, 1.0)}};
    return {{"symbol", "laptopcomputer"}, {"label", linuxWording(QStringLiteral("On this Mac"))}, {"textColor", "accent"},
            {"fill", "assistantTint"}};
}

int adaptiveColumns(double width, double minimum, double spacing) {
    if (!(width > 0) || !(minimum > 0)) return 1;
    return std::max(1, int(std::floor((width + spacing) / (minimum + spacing))));
}

QString makerWebSite() { return QStringLiteral("https://velmora.app"); }

}  // namespace velmora::ui::profile::rules
