import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The people screen's sheet of the Messages companion: a top bar saying what the sheet adds,
// with its "Done", over a new companion screen (with a new controller) each time it opens;
// Escape or Done closes it.
Popup {
    id: sheet
    required property AppModel appModel
    property bool reduceMotion: DesktopPreferences.reduceMotion

    objectName: "messagesCompanionSheet"
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(parent.width - 24, 1480) : 1100
    height: parent ? Math.min(parent.height - 24, 960) : 720
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    visible: appModel.people.isShowingMessagesSource
    onClosed: appModel.people.isShowingMessagesSource = false

    background: Rectangle {
        radius: 18
        color: Theme.backgroundTop
        border.width: 1
        border.color: Theme.stroke
        clip: true
    }
    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "Messages companion"

        Item {
            objectName: "messagesSourceTopBar"
            implicitHeight: bar.implicitHeight + 24
            Layout.fillWidth: true

            // White inside the sheet's outline: rounded under its top corners, square where it
            // meets the divider.
            Item {
                anchors.fill: parent
                anchors.leftMargin: 1
                anchors.rightMargin: 1
                anchors.topMargin: 1
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + radius
                    radius: 17
                    color: Qt.rgba(1, 1, 1, 0.92)
                }
            }
            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 22
                anchors.rightMargin: 22
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                spacing: 8

                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        objectName: "messagesSourceTitle"
                        text: "Add a local relationship signal"
                        textFormat: Text.PlainText
                        font: Theme.rounded(14, Font.Bold)
                        color: Theme.ink
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "messagesSourceSubtitle"
                        text: "Messages is one optional source for your people."
                        textFormat: Text.PlainText
                        font: Theme.rounded(11, Font.Medium)
                        color: Theme.mutedInk
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                CapsuleButton {
                    id: done
                    objectName: "messagesSourceDoneButton"
                    text: "Done"
                    symbol: "checkmark"
                    textColor: Theme.white
                    fillColor: Theme.accent
                    strokeColor: "transparent"
                    labelFont: Theme.rounded(11, Font.Bold)
                    horizontalPadding: 13
                    verticalPadding: 9
                    onClicked: sheet.appModel.people.isShowingMessagesSource = false

                    SoftShadow {
                        anchors.fill: parent
                        z: -1
                        radius: height / 2
                        blur: 8
                        offsetY: 4
                        color: Theme.withOpacity(Theme.accent, 0.2)
                    }
                }
            }
        }
        Rectangle {
            color: Theme.stroke
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }
        Loader {
            active: sheet.visible
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: MessagesCompanionView {
                appModel: sheet.appModel
                reduceMotion: sheet.reduceMotion
            }
        }
    }
}
