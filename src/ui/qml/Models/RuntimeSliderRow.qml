import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A setting's title and value text over its slider; a range of one value shows no slider. Each
// step of a drag goes to the controller, and the value shown is always the one in force.
ColumnLayout {
    id: row
    property string title
    property string valueText
    property real value
    property real from
    property real to
    property real stepSize: 1
    signal moved(real newValue)
    spacing: 8

    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        StateText {
            text: row.title
            font: Theme.uiSmall
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: row.objectName + ".value"
            text: row.valueText
            font: Theme.rounded(12, Font.Bold)
            color: Theme.accent
            maximumLineCount: 2
            Layout.fillWidth: true
        }
    }
    Slider {
        id: slider
        objectName: row.objectName + ".slider"
        visible: row.from < row.to
        from: row.from
        to: row.to
        stepSize: row.stepSize
        snapMode: Slider.SnapAlways
        value: row.value
        Layout.fillWidth: true
        Accessible.role: Accessible.Slider
        Accessible.name: row.title
        onMoved: {
            row.moved(value)
            value = Qt.binding(() => row.value)
        }
    }
}
