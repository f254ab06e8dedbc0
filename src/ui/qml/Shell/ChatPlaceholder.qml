import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Stands in for the chat screen; its only live control opens and closes the context rail.
PlaceholderPage {
    id: chat
    property bool showsContextRail: false
    signal toggleContextRail()

    pageId: "chat"
    title: qsTr("Chat")

    Button {
        objectName: "local.chat.context-toggle"
        Accessible.name: text
        text: chat.showsContextRail ? qsTr("Hide context") : qsTr("Show context")
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 18
        onClicked: chat.toggleContextRail()
    }
}
