import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One numbered step: the number in a brand circle beside its title and detail.
RowLayout {
    id: step
    property string number
    property string title
    property string detail
    spacing: 10

    Rectangle {
        implicitWidth: 22
        implicitHeight: 22
        radius: 11
        color: Theme.brandFill
        Layout.alignment: Qt.AlignTop
        Text {
            anchors.centerIn: parent
            text: step.number
            font: Theme.rounded(11, Font.Black)
            color: Theme.white
        }
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        StateText {
            objectName: step.objectName + ".title"
            text: step.title
            font: Theme.rounded(12, Font.Bold)
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: step.objectName + ".detail"
            text: step.detail
            Layout.fillWidth: true
        }
    }
}
