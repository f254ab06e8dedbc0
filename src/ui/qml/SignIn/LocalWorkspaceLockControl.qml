import QtQuick
import QtQuick.Controls
import Velmora.App
import Velmora.Ui

// The private workspace's lock switch. Turning it on locks at once and asks for the
// password at the lock gate; turning it off asks for the password first. While a change
// waits for the password the switch takes no press.
Switch {
    id: control
    required property AppLock appLock

    objectName: "local.setup.device-lock"
    text: "Lock Private Tolva when you leave the app"
    checked: appLock.requiresDeviceAuthentication
    enabled: appLock.canChangeWorkspaceLock
    // The stored setting, not the press, decides what the switch shows.
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.appLock.requiresDeviceAuthentication)
        appLock.setWorkspaceLockEnabled(wanted)
    }
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: if (enabled) { toggle(); toggled() }
    Accessible.onPressAction: if (enabled) { toggle(); toggled() }
    Keys.onReturnPressed: if (enabled) { toggle(); toggled() }
    Keys.onEnterPressed: if (enabled) { toggle(); toggled() }
    font: Theme.rounded(Theme.uiBody.pixelSize, Font.DemiBold)
    palette.windowText: Theme.ink
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.ink
        opacity: control.enabled ? 1 : 0.5
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
