import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The small update card: the installed version and the result of the last release check.
Rectangle {
    id: card
    required property MacAppUpdateController appUpdater
    readonly property var availability: appUpdater.availability
    readonly property string state_: availability.state ?? "checking"

    objectName: "updateStatusView"
    implicitWidth: 222
    implicitHeight: column.implicitHeight + 22
    radius: 13
    color: Qt.rgba(1, 1, 1, 0.72)
    border.color: Theme.stroke

    ColumnLayout {
        id: column
        x: 11
        y: 11
        width: card.width - 22
        spacing: 8

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "updateVersionLabel"
            text: card.appUpdater.currentVersionLabel ?? ""
            textFormat: Text.PlainText
            font: Theme.rounded(10, Font.DemiBold)
            color: Theme.mutedInk
            Layout.fillWidth: true
            elide: Text.ElideRight
        }

        RowLayout {
            objectName: "updateChecking"
            visible: card.state_ === "checking"
            spacing: 7
            Layout.fillWidth: true
            BusyIndicator {
                running: parent.visible
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("Checking for updates…")
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.DemiBold)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }

        RowLayout {
            objectName: "updateCurrent"
            visible: card.state_ === "current"
            spacing: 7
            Layout.fillWidth: true
            Symbol {
                name: "checkmark.circle.fill"
                tint: Theme.systemGreen
                size: 13
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("You’re up to date")
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
                Layout.minimumWidth: 6
                elide: Text.ElideRight
            }
            LinkButton {
                objectName: "updateCheckButton"
                text: qsTr("Check")
                enabled: card.appUpdater.canCheckForUpdates === true
                onClicked: card.appUpdater.checkForUpdates()
            }
        }

        PressButton {
            id: banner
            objectName: "updateAvailableBanner"
            visible: card.state_ === "available"
            enabled: card.appUpdater.canCheckForUpdates === true
            Accessible.name: qsTr("Update available")
            Layout.fillWidth: true
            // No installer here: a newer build is offered through its download page.
            onClicked: card.appUpdater.openDownloadPage()
            implicitHeight: bannerRow.implicitHeight + 18
            background: Rectangle {
                radius: 11
                color: Theme.accent
                opacity: banner.enabled ? 1 : 0.6
            }
            contentItem: Item {
                RowLayout {
                    id: bannerRow
                    x: 11
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 22
                    spacing: 8
                    Symbol {
                        name: "arrow.down.circle.fill"
                        tint: Theme.white
                        size: 16
                    }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: qsTr("Update available")
                            textFormat: Text.PlainText
                            font: Theme.rounded(12, Font.Bold)
                            color: Theme.white
                        }
                        Text {
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            objectName: "updateInstallLine"
                            text: qsTr("Install %1 (build %2)").arg(card.availability.version ?? "").arg(card.availability.build ?? "")
                            textFormat: Text.PlainText
                            font: Theme.rounded(10, Font.DemiBold)
                            color: Theme.white
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "updateUnavailable"
            visible: card.state_ === "unavailable"
            spacing: 7
            Layout.fillWidth: true
            Symbol {
                name: "wifi.exclamationmark"
                tint: Theme.mutedInk
                size: 13
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "updateUnavailableText"
                text: qsTr("Couldn’t check right now")
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Bold)
                color: Theme.mutedInk
                Layout.fillWidth: true
                Layout.minimumWidth: 6
                // The narrow card wraps the sentence rather than cutting it.
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
            LinkButton {
                objectName: "updateTryAgainButton"
                text: qsTr("Try again")
                onClicked: card.appUpdater.checkForUpdates()
            }
        }
    }
}
