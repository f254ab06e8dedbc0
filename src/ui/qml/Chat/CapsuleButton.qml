import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A capsule (or rounded) control of the chat screen: an optional icon and a text on a white
// fill with a hairline outline; the whole shape is the hit area.
PressButton {
    id: control
    property string symbol
    property color textColor: Theme.ink
    property color fillColor: Qt.rgba(1, 1, 1, 0.78)
    property color strokeColor: Theme.stroke
    property font labelFont: Theme.rounded(11, Font.DemiBold)
    property real cornerRadius: -1  // a capsule unless given
    property int maximumLineCount: 1
    property bool busy: false
    property real maximumLabelWidth: 260

    Accessible.name: text
    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    opacity: enabled ? 1 : 0.5
    hoverEnabled: true
    horizontalPadding: 10
    verticalPadding: 8

    background: Rectangle {
        radius: control.cornerRadius < 0 ? height / 2 : control.cornerRadius
        color: control.fillColor
        border.color: control.strokeColor
        border.width: 1
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                visible: control.busy
                running: control.busy
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Symbol {
                visible: !control.busy && control.symbol.length > 0
                name: control.symbol
                tint: control.textColor
                size: control.labelFont.pixelSize + 1
            }
            Text {
                text: control.text
                textFormat: Text.PlainText
                font: control.labelFont
                color: control.textColor
                maximumLineCount: control.maximumLineCount
                wrapMode: control.maximumLineCount > 1 ? Text.Wrap : Text.NoWrap
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                Layout.maximumWidth: control.maximumLabelWidth
            }
        }
    }
}
