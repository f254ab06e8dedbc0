import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The landing screen without a workspace: the brand panel with what stays private, the
// update card at its foot, and the sign-in side.
Item {
    id: view
    required property AppModel appModel
    required property MacAppUpdateController appUpdater
    property string accountServerHost: ""

    objectName: "desktopSignedOutView"
    implicitWidth: 1060
    implicitHeight: 680

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "brandPanel"
            color: Qt.rgba(1, 1, 1, 0.5)
            Layout.preferredWidth: 390 + 68
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 34
                spacing: 22

                BrandMark {
                    size: 78
                    cornerRadius: 22
                }
                ColumnLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Text {
                        objectName: "signedOutTitle"
                        text: "Private Tolva"
                        textFormat: Text.PlainText
                        font: Theme.rounded(36, Font.Bold)
                        color: Theme.ink
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Text {
                        text: LinuxWording.text("Velmora context, local chats, model files, and continuity in one Mac room.")
                        textFormat: Text.PlainText
                        font: Theme.rounded(15, Font.Medium)
                        color: Theme.mutedInk
                        lineHeight: 1.2
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                ColumnLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    PromiseRow {
                        objectName: "promiseVelmoraContext"
                        title: "Velmora context"
                        detail: "Phone-code auth against " + view.accountServerHost
                        symbol: "checkmark.shield.fill"
                    }
                    PromiseRow {
                        title: "Local workspace"
                        detail: LinuxWording.text("Chats, vaults, and model files stay on this Mac")
                        symbol: "lock.laptopcomputer"
                    }
                    PromiseRow {
                        title: LinuxWording.text("Mac runtime")
                        detail: LinuxWording.text("Desktop shell is ready; local inference waits on a Mac LiteRT backend")
                        symbol: "cpu"
                    }
                }
                Item {
                    Layout.fillHeight: true
                    Layout.minimumHeight: 16
                }
                UpdateStatusView {
                    appUpdater: view.appUpdater
                    Layout.fillWidth: true
                }
            }
        }
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.stroke
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            AuthView {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                appModel: view.appModel
            }
        }
    }
}
