import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// What the page shows while no wallet is stored: an introduction and "Add public wallet".
Item {
    id: empty
    signal addRequested()

    objectName: "walletEmptyState"
    implicitHeight: content.implicitHeight + 40

    SoftShadow {
        anchors.fill: card
        radius: 25
        color: Theme.shadow
        blur: 15
        offsetY: 8
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 25
        clip: true
        border.color: Theme.withOpacity(Theme.accent, 0.12)
        border.width: 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.97) }
            GradientStop { position: 1; color: Theme.withOpacity(Theme.accentSoft, 0.22) }
        }
        Rectangle {
            width: 170
            height: 170
            radius: 85
            x: parent.width - width + 45
            y: parent.height - height + 45
            color: Theme.withOpacity(Theme.accent, 0.08)
        }
    }

    GridLayout {
        id: content
        // Side by side when the introduction, an 18 pt gap and the button fit.
        readonly property bool wide: width >= introduction.implicitWidth + 18 + button.implicitWidth
        x: 20
        y: 20
        width: parent.width - 40
        columns: wide ? 3 : 1
        columnSpacing: 0
        rowSpacing: 18

        RowLayout {
            id: introduction
            spacing: 16
            Layout.fillWidth: !content.wide
            Layout.maximumWidth: content.width
            Rectangle {
                implicitWidth: 56
                implicitHeight: 56
                radius: 18
                color: Qt.rgba(1, 1, 1, 0.82)
                Symbol {
                    anchors.centerIn: parent
                    name: "creditcard.and.123"
                    tint: Theme.accent
                    size: 27
                }
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Text {
                    objectName: "walletEmptyTitle"
                    text: qsTr("Bring in the public side")
                    textFormat: Text.PlainText
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Add a Stacks public address to see STX, Bitcoin Pepe, and other tokens. Tolva can display them, never spend them.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    Layout.maximumWidth: 560
                }
            }
        }
        Item {
            visible: content.wide
            Layout.fillWidth: true
            Layout.minimumWidth: 18
        }
        WalletButton {
            id: button
            objectName: "walletEmptyAdd"
            text: qsTr("Add public wallet")
            symbol: "plus"
            textColor: Theme.white
            fillColor: Theme.ink
            strokeColor: "transparent"
            horizontalPadding: 18
            verticalPadding: 11
            cornerRadius: 10
            onClicked: empty.addRequested()
        }
    }
}
