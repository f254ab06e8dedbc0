#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>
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
    };

    DesktopWindows(QQmlEngine& engine, Objects objects, QObject* parent = nullptr);
    ~DesktopWindows() override;

    // Creates the window on first use, then shows, raises and activates it.
    Q_INVOKABLE void openWindow(const QString& identifier);
    // Hides the window if it is open; it keeps its state for the next openWindow.
    Q_INVOKABLE void hideWindow(const QString& identifier);
    QQuickWindow* window(const QString& identifier) const;

signals:
    // A window's content came on screen (each time it is shown).
    void windowShown(const QString& identifier);
    void quitRequested();

private:
    QQuickWindow* create(const QString& identifier);

    QQmlEngine& engine_;
    Objects objects_;
    std::map<QString, QPointer<QQuickWindow>> windows_;
};

}  // namespace velmora::ui
