import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// The companion's buttons: "prominent" (accent fill), "bordered" (white capsule with an
// outline) or "borderless" (text only); busy shows a small progress indicator in place of
// the symbol.
PressButton {
    id: button
    property string symbol
    property string kind: "prominent"
    property bool busy: false
    property bool small: false
    property color textColor: kind === "prominent" ? Theme.white : kind === "borderless" ? Theme.mutedInk : Theme.ink

    focusPolicy: Qt.StrongFocus
    implicitWidth: row.implicitWidth + (kind === "borderless" ? 6 : small ? 18 : 26)
    implicitHeight: row.implicitHeight + (kind === "borderless" ? 6 : small ? 10 : 16)
    opacity: enabled ? 1 : 0.5

    background: Rectangle {
        radius: button.kind === "prominent" ? 10 : height / 2
        color: button.kind === "prominent" ? Theme.accent
             : button.kind === "bordered" ? Qt.rgba(1, 1, 1, button.down ? 0.7 : 0.9) : "transparent"
        border.width: button.kind === "bordered" ? 1 : 0
        border.color: Theme.stroke
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.withOpacity(Theme.accent, 0.5)
            visible: button.activeFocus
        }
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, (parent.width - width) / 2)
            spacing: 8
            BusyIndicator {
                visible: button.busy
                running: button.busy
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Accessible.ignored: true
            }
            Symbol {
                visible: !button.busy && button.symbol.length > 0
                name: button.symbol
                tint: button.textColor
                size: button.small ? 11 : 13
            }
            Text {
                text: button.text
                textFormat: Text.PlainText
                font: Theme.rounded(button.small ? 11 : 13, Font.Bold)
                color: button.textColor
            }
        }
    }
}
