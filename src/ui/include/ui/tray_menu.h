#pragma once
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

namespace velmora::app {
class AppModel;
class AppLock;
}  // namespace velmora::app

namespace velmora::ui {

// The tray icon with the pet's menu, where the desktop offers a tray; the same commands stay in
// the main window's menus. The two windows can always be opened from it (the main window shows
// its lock gate while locked); the active lane's title and subtitle are shown only while unlocked.
class TrayMenu final : public QObject {
    Q_OBJECT

public:
    TrayMenu(app::AppModel* appModel, app::AppLock* appLock, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_.get(); }
    // Whether the icon is in the tray (false where the desktop has none).
    bool isShown() const;

public slots:
    // A click on the icon opens the main window; the context click opens the menu by itself.
    void iconActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void openWindowRequested(const QString& identifier);

private:
    void refresh();

    QPointer<app::AppModel> appModel_;
    QPointer<app::AppLock> appLock_;
    std::unique_ptr<QMenu> menu_;
    QAction* laneTitle_ = nullptr;
    QAction* laneSubtitle_ = nullptr;
    QAction* locked_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace velmora::ui
