#include "platform_environment_helper.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace velmora::ui {

QString PlatformEnvironmentHelper::settingsProgramFor(const QString& currentDesktop,
                                                      const std::function<bool(const QString&)>& isInstalled) {
    struct Desktop {
        const char* name;
        const char* program;
    };
    static constexpr Desktop desktops[] = {
        {"GNOME", "gnome-control-center"}, {"KDE", "systemsettings"}, {"XFCE", "xfce4-settings-manager"},
        {"MATE", "mate-control-center"},   {"LXQt", "lxqt-config"},   {"Cinnamon", "cinnamon-settings"},
    };
    for (const QString& part : currentDesktop.split(':', Qt::SkipEmptyParts)) {
        for (const Desktop& desktop : desktops) {
            if (part.compare(QLatin1String(desktop.name), Qt::CaseInsensitive) == 0 &&
                isInstalled(QLatin1String(desktop.program))) {
                return QLatin1String(desktop.program);
            }
        }
    }
    return {};
}

void PlatformEnvironmentHelper::openSystemSettings() {
    const QString program = settingsProgramFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), [](const QString& name) {
        return !QStandardPaths::findExecutable(name).isEmpty();
    });
    if (!program.isEmpty() && QProcess::startDetached(QStandardPaths::findExecutable(program), {})) return;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/TolvaGemmaLocal");
    if (QDir(dataFolder).exists()) QDesktopServices::openUrl(QUrl::fromLocalFile(dataFolder));
}

}  // namespace velmora::ui
