import QtQuick
import Velmora.Ui
import QtQuick.Layouts

// Stands in for a page that is not built yet: a plain card naming it.
Item {
    id: page
    property string title
    property string pageId

    objectName: "local.placeholder." + pageId
    Accessible.name: title
    Accessible.role: Accessible.Pane

    FrostedCard {
        anchors.centerIn: parent
        width: Math.min(page.width - 68, 460)
        implicitHeight: column.implicitHeight + padding * 2
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 8
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "placeholderTitle"
                text: page.title
                textFormat: Text.PlainText
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("This page opens here in a later version of Velmora Local.")
                textFormat: Text.PlainText
                font: Theme.uiBody
                color: Theme.mutedInk
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
        }
    }
}
