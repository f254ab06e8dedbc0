import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Turns the app lock on and off. The switch shows the stored setting; turning it on locks the
// workspace at once and asks for the password, and while that runs a spinner stands in for it.
FrostedCard {
    id: card
    required property AppLock appLock

    objectName: "profile.appLock"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14

        RowLayout {
            spacing: 13
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                Layout.alignment: Qt.AlignTop
                radius: 14
                color: Theme.withOpacity(Theme.accentSoft, 0.58)
                Symbol { anchors.centerIn: parent; name: "lock.shield.fill"; tint: Theme.accent; size: 20 }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                StateText {
                    objectName: "profile.appLock.title"
                    text: PrivacyControlsRules.appLockTitle()
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    text: PrivacyControlsRules.appLockDescription()
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
            }
            BusyIndicator {
                objectName: "profile.appLock.progress"
                visible: card.appLock.isChangingWorkspaceLock
                running: visible
                Accessible.name: qsTr("Changing the app lock")
                Layout.leftMargin: 12
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            // The title beside it is the switch's name; it shows no label of its own.
            LocalWorkspaceLockControl {
                objectName: "profile.appLock.switch"
                appLock: card.appLock
                visible: !card.appLock.isChangingWorkspaceLock
                text: PrivacyControlsRules.appLockTitle()
                spacing: 0
                contentItem: Item {}
                // With no label the style's implicit width leaves out the indicator.
                Layout.preferredWidth: indicator.width + leftPadding + rightPadding
                Layout.leftMargin: 12
                Layout.alignment: Qt.AlignTop
            }
        }

        StateText {
            objectName: "profile.appLock.note"
            text: PrivacyControlsRules.appLockNote(card.appLock.canAuthenticate)
            font: Theme.rounded(11, Font.DemiBold)
            Layout.fillWidth: true
        }
    }
}
