#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmora::ui {

// Opens the desktop's settings where a screen asks the user to change something outside
// the application.
class PlatformEnvironmentHelper : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlatformEnvironment)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The settings program of the running desktop (from XDG_CURRENT_DESKTOP), among the
    // programs found on PATH; empty when none fits.
    static QString settingsProgramFor(const QString& currentDesktop, const std::function<bool(const QString&)>& isInstalled);

    // Starts the desktop's settings program; without one, opens the application's data folder
    // in the file manager, where model files and the vault take their room.
    Q_INVOKABLE static void openSystemSettings();
    // Linux has no full-disk-access switch: every file the user can read, the application can.
    Q_INVOKABLE static void openFullDiskAccessSettings() {}
};

}  // namespace velmora::ui
