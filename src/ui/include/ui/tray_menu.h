#pragma once
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

namespace velmora::ui {

// The tray icon with the pet's menu, where the desktop offers a tray; the same commands
// stay in the main window's menus. Shows only a locked label while the app lock is closed.
class TrayMenu final : public QObject {
    Q_OBJECT

public:
    TrayMenu(QObject* appModel, QObject* appLock, QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return menu_.get(); }
    // Whether the icon is in the tray (false where the desktop has none).
    bool isShown() const;

signals:
    void openWindowRequested(const QString& identifier);

private slots:
    void rebuild();

private:
    void watch(QObject* object, const char* property);

    QPointer<QObject> appModel_;
    QPointer<QObject> appLock_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace velmora::ui
