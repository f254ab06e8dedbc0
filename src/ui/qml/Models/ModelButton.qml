import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A capsule button of the page: the primary one fills with the brand colour (grey when
// disabled), the secondary one is white. Return and the screen reader's press act as a click.
PressButton {
    id: control
    property bool primary: true
    property string symbol
    property color textColor: primary ? (enabled ? Theme.white : Theme.ink) : Theme.ink
    property font labelFont: Theme.rounded(12, Font.Bold)
    property bool fillsWidth: false

    focusPolicy: Qt.StrongFocus
    horizontalPadding: 14
    verticalPadding: 10
    implicitWidth: Math.min(row.implicitWidth, 320) + 2 * horizontalPadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: height / 2
        color: control.primary ? (control.enabled ? Theme.brandFill : Qt.rgba(0.5, 0.5, 0.5, 0.36)) : Qt.rgba(1, 1, 1, 0.78)
        border.color: control.primary ? "transparent" : Theme.stroke
        border.width: 1
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                visible: control.symbol.length > 0
                name: control.symbol
                tint: control.textColor
                size: 13
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                textFormat: Text.PlainText
                font: control.labelFont
                color: control.textColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                width: Math.min(implicitWidth, 300)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
