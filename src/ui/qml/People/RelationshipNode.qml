import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One person on the relationship canvas: avatar, name and role caption; pressing it selects
// the person for the whole screen.
PressButton {
    id: node
    required property AppModel appModel
    property var person: ({})
    property bool reduceMotion: false
    // Selected when the screen's selected person (the first one without a choice) is this one.
    readonly property bool selected: appModel.people.selectedPersonID === person.id

    objectName: "relationshipNode." + (person.id ?? "")
    text: (person.name ?? "") + ", " + (person.nodeCaption ?? "")
    focusPolicy: Qt.StrongFocus
    width: 88
    implicitHeight: column.implicitHeight + 14
    onClicked: node.appModel.people.selectPerson(node.person.id)

    background: Rectangle {
        radius: 16
        color: node.selected ? Qt.rgba(0, 0, 0, 0.36) : Qt.rgba(0, 0, 0, 0.2)
        border.width: 1
        border.color: node.selected ? Theme.withOpacity(Theme.gold, 0.48) : Qt.rgba(1, 1, 1, 0.08)
        Behavior on color { enabled: !node.reduceMotion; ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        ColumnLayout {
            id: column
            anchors.centerIn: parent
            width: node.width - 8
            spacing: 4
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 42
                implicitHeight: 42
                PersonAvatar {
                    anchors.centerIn: parent
                    person: node.person
                    size: 38
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: node.selected ? Theme.gold : Qt.rgba(1, 1, 1, 0.72)
                    Behavior on border.color { enabled: !node.reduceMotion; ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
                }
            }
            Text {
                objectName: "relationshipNodeName"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: node.person.name ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.rounded(9, Font.Bold)
                color: Theme.white
            }
            Text {
                objectName: "relationshipNodeCaption"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: node.person.nodeCaption ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.rounded(7, Font.Bold)
                color: node.selected ? Theme.gold : Qt.rgba(1, 1, 1, 0.46)
            }
        }
    }
}
