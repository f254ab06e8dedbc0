import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A capsule button of the profile page: filled with the brand colour, or white with a hairline.
PressButton {
    id: button
    property string symbol
    property bool filled: true
    property bool busy: false
    property color tint: filled ? Theme.white : Theme.ink

    focusPolicy: Qt.StrongFocus
    implicitWidth: row.implicitWidth + 28
    implicitHeight: Math.max(row.implicitHeight + 20, 36)
    opacity: enabled ? 1 : 0.5
    background: Rectangle {
        radius: height / 2
        color: button.filled ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.92)
        border.color: button.filled ? "transparent" : Theme.stroke
        border.width: 1
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                visible: button.busy
                running: visible
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Symbol {
                visible: !button.busy && button.symbol.length > 0
                name: button.symbol
                tint: button.tint
                size: 12
            }
            Text {
                text: button.text
                textFormat: Text.PlainText
                font: Theme.rounded(13, Font.Bold)
                color: button.tint
                wrapMode: Text.Wrap
                maximumLineCount: 2
                Layout.maximumWidth: 320
            }
        }
    }
}
