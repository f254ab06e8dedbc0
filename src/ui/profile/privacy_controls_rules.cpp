#include "profile/privacy_controls_rules.h"

#include "ui/linux_wording.h"

namespace velmora::ui::profile::rules {

QString appLockTitle() { return linuxWording(QStringLiteral("Lock Tolva with Touch ID / device authentication")); }

QString appLockDescription() {
    return linuxWording(QStringLiteral("Optional. When enabled, Tolva hides and unloads private chats, people, wallets, "
                                       "images, and world-model context whenever the app leaves the foreground."));
}

QString appLockNote(bool canAuthenticate) {
    return canAuthenticate ? QStringLiteral("Protected files remain encrypted either way. This adds a presentation and "
                                            "in-memory lock for especially private workspaces.")
                           : QStringLiteral("Device authentication is not available on this device, so the stronger "
                                            "app lock cannot be enabled yet.");
}

}  // namespace velmora::ui::profile::rules
