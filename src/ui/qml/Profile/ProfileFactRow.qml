import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A title in accent over its text, on a soft rounded panel: one profile fact or one recap.
Rectangle {
    id: fact
    property string title
    property string detail

    radius: 18
    color: Qt.rgba(1, 1, 1, 0.72)
    implicitHeight: column.implicitHeight + 28

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 4
        StateText {
            objectName: fact.objectName + ".title"
            text: fact.title
            font: Theme.rounded(13, Font.Bold)
            color: Theme.accent
            Layout.fillWidth: true
        }
        StateText {
            objectName: fact.objectName + ".detail"
            text: fact.detail
            font: Theme.uiBody
            color: Theme.ink
            Layout.fillWidth: true
        }
    }
}
