import QtQuick
import QtQuick.Controls
import Velmora.Ui

// One of the pet window's two round buttons at its top-right corner.
PressButton {
    id: button
    property string symbol
    property string helpText
    property bool highlighted: false

    implicitWidth: 28
    implicitHeight: 28
    Accessible.name: helpText
    ToolTip.text: helpText
    ToolTip.visible: hovered

    background: Item {
        SoftShadow {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(0, 0, 0, 0.08)
            blur: 10
            offsetY: 5
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: button.highlighted ? Theme.accent : Qt.rgba(1, 1, 1, 0.78)
            border.color: Theme.stroke
        }
    }
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: button.symbol
            tint: button.highlighted ? Theme.white : Theme.ink
            size: 13
        }
    }
}
