import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A button of the Wallet page: a symbol and a label on a capsule (or a rounded rectangle),
// pressed by mouse, Space, Return or a screen reader.
PressButton {
    id: control
    property string symbol
    property color textColor: Theme.ink
    property color fillColor: Qt.rgba(1, 1, 1, 0.88)
    property color strokeColor: Theme.stroke
    property font labelFont: Theme.rounded(12, Font.Bold)
    property real symbolSize: labelFont.pixelSize + 1
    property real cornerRadius: -1  // a capsule unless given
    property string tooltip

    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : symbol
    Accessible.description: tooltip
    focusPolicy: Qt.StrongFocus
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.5
    hoverEnabled: true
    horizontalPadding: 12
    verticalPadding: 9

    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
    ToolTip.delay: 600

    background: Rectangle {
        radius: control.cornerRadius < 0 ? height / 2 : control.cornerRadius
        color: control.fillColor
        border.color: control.strokeColor
        border.width: control.strokeColor.a > 0 ? 1 : 0
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                visible: control.symbol.length > 0
                name: control.symbol
                tint: control.textColor
                size: control.symbolSize
            }
            Text {
                visible: control.text.length > 0
                text: control.text
                textFormat: Text.PlainText
                font: control.labelFont
                color: control.textColor
                elide: Text.ElideRight
                Layout.maximumWidth: 320
            }
        }
    }
}
