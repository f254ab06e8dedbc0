#pragma once
#include <QString>
#include <QVariantMap>

// The connected sources card's look: the provider style table, the location badges and the
// count line of a tile.
namespace velmora::ui::profile::rules {

// {title (the name as given), symbolName, monogram (one of the two is empty), iconBackground,
// iconForeground (colour names "#rrggbb", or "ink", "white", "secondary" for theme colours)}.
// The key is the name trimmed and lower-cased; an unknown key gets the default square grid.
QVariantMap connectedSourceStyle(const QString& name);
// The style of a merged source's tile: its provider's style (else its title's), titled with
// the source's title.
QVariantMap unifiedTileStyle(const QVariantMap& summary);
// The icon style of a vault source: Tolva's own read gets the monogram "T" on the soft accent
// ("accentSoftTile" on "accent"), whatever its provider; any other source its provider's style,
// else its title's.
QVariantMap vaultSourceStyle(const QString& kind, const QString& providerLabel, const QString& title);
// "3 local docs", "1 local doc"; empty for no documents.
QString documentCountText(int count);
// {symbol, label, textColor, fill} of "onThisDevice" or "velmoraCloud".
QVariantMap sourceLocationBadge(const QString& location);
// Columns of an adaptive grid: as many of at least minimum width as fit, at least one.
int adaptiveColumns(double width, double minimum, double spacing);
// Where "Add more" and the add tiles lead.
QString makerWebSite();

}  // namespace velmora::ui::profile::rules
