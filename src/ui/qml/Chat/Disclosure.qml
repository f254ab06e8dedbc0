import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A titled group that starts collapsed and opens on a click of its title.
ColumnLayout {
    id: group
    property string title
    property font titleFont: Theme.rounded(11, Font.DemiBold)
    property bool expanded: false
    default property alias content: body.data
    spacing: 0

    PressButton {
        objectName: group.objectName + ".toggle"
        Accessible.name: group.title
        implicitWidth: header.implicitWidth
        implicitHeight: header.implicitHeight + 2
        onClicked: group.expanded = !group.expanded
        contentItem: RowLayout {
            id: header
            spacing: 6
            Symbol { name: group.expanded ? "chevron.down" : "chevron.right"; tint: Theme.accent; size: 10 }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: group.title
                textFormat: Text.PlainText
                font: group.titleFont
                color: Theme.accent
            }
        }
    }
    ColumnLayout {
        id: body
        visible: group.expanded
        spacing: 0
        Layout.fillWidth: true
        Layout.topMargin: 6
    }
}
