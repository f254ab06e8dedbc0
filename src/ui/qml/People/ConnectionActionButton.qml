import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The people screen's capsule button: symbol then title; prominent ones filled with the accent.
PressButton {
    id: button
    property string symbol
    property bool prominent: false

    focusPolicy: Qt.StrongFocus
    implicitWidth: row.implicitWidth + 26
    implicitHeight: row.implicitHeight + 18

    background: Item {
        SoftShadow {
            anchors.fill: parent
            visible: button.prominent
            radius: height / 2
            color: Theme.withOpacity(Theme.accent, 0.2)
            blur: 8
            offsetY: 4
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: button.prominent ? Theme.accent : Qt.rgba(1, 1, 1, 0.78)
            border.width: button.prominent ? 0 : 1
            border.color: Theme.stroke
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Theme.withOpacity(Theme.accent, 0.5)
            visible: button.activeFocus
        }
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                name: button.symbol
                tint: button.prominent ? Theme.white : Theme.ink
                size: 12
            }
            Text {
                text: button.text
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Bold)
                color: button.prominent ? Theme.white : Theme.ink
            }
        }
    }
}
