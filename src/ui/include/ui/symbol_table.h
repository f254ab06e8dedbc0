#pragma once
#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace velmora::ui {

// The one table from the interface's symbol names to icons of the Breeze icon theme
// (freely licensed, Debian package breeze-icon-theme).
class SymbolTable {
public:
    // The Breeze icon name for a symbol; unknown symbols get a neutral dot.
    static QString iconName(const QString& symbol);
    // The icon file for a symbol, or empty when the theme is not installed.
    static QString iconPath(const QString& symbol);
    // Every symbol the table knows, for tests that check the theme covers them.
    static QStringList knownSymbols();
    // The icon drawn in one colour at the given pixel size; a transparent image when missing.
    static QImage render(const QString& symbol, const QColor& color, QSize size);
};

// Serves "image://symbol/<symbol name>/<colour without #>" to QML images.
class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Serves "image://pet/<row>-<column>": one cell of the pet's sprite sheet.
class PetFrameImageProvider final : public QQuickImageProvider {
public:
    PetFrameImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace velmora::ui
