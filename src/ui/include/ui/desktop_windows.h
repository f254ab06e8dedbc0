#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>

class QQmlEngine;

namespace velmora::ui {

// The size a window opens at on a screen whose work area (the screen less its panels) is
// workArea: its own size where that fits with room for the title bar, else what fits, never
// below its minimum.
QSize fittedWindowSize(QSize wanted, QSize minimum, QRect workArea);

// The application's two windows, "main" and "tolvaPet", opened by identifier. Without a
// controller (safe start) both show the safe-start view.
class DesktopWindows final : public QObject {
    Q_OBJECT

public:
    struct Objects {
        QObject* appModel = nullptr;  // none in safe start
        QObject* appLock = nullptr;
        QObject* appUpdater = nullptr;
        QObject* passwordPrompt = nullptr;
        QString accountServerHost;
        bool dataFolderInUse = false;  // another copy holds the data folder: no workspace
    };

    DesktopWindows(QQmlEngine& engine, Objects objects, QObject* parent = nullptr);
    ~DesktopWindows() override;

    // Creates the window on first use, then shows, raises and activates it.
    Q_INVOKABLE void openWindow(const QString& identifier);
    // Hides the window if it is open; it keeps its state for the next openWindow.
    Q_INVOKABLE void hideWindow(const QString& identifier);
    QQuickWindow* window(const QString& identifier) const;
    // What leads back to a closed main window (the tray icon, where the desktop shows one).
    // Without it, closing the main window quits, as Quit does.
    void setWayBackToMainWindow(std::function<bool()> isShown) { wayBackShown_ = std::move(isShown); }

signals:
    // A window's content came on screen (each time it is shown).
    void windowShown(const QString& identifier);
    void quitRequested();

private:
    QQuickWindow* create(const QString& identifier);

    QQmlEngine& engine_;
    Objects objects_;
    std::map<QString, QPointer<QQuickWindow>> windows_;
    std::function<bool()> wayBackShown_;
};

}  // namespace velmora::ui
