import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One person in the directory: avatar, name and role; pressing it selects the person.
PressButton {
    id: row
    required property AppModel appModel
    property var person: ({})
    property bool reduceMotion: false
    // Selected when the screen's selected person (the first one without a choice) is this one.
    readonly property bool selected: appModel.people.selectedPerson.id === person.id

    objectName: "personDirectoryRow." + (person.id ?? "")
    text: (person.name ?? "") + ", " + (person.roleLabel ?? "")
    focusPolicy: Qt.StrongFocus
    implicitHeight: content.implicitHeight + 16
    onClicked: row.appModel.people.selectPerson(row.person.id)

    background: Rectangle {
        radius: 14
        color: row.selected ? Theme.withOpacity(Theme.accent, 0.1) : Qt.rgba(1, 1, 1, 0.6)
        border.width: row.activeFocus ? 2 : 1
        border.color: row.selected || row.activeFocus ? Theme.withOpacity(Theme.accent, 0.4) : Theme.stroke
        Behavior on color { enabled: !row.reduceMotion; ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        RowLayout {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            width: parent.width - 20
            spacing: 10
            PersonAvatar {
                person: row.person
                size: 34
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "personDirectoryRowName"
                    Layout.fillWidth: true
                    text: row.person.name ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: row.person.roleLabel ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.rounded(10, Font.Medium)
                    color: Theme.mutedInk
                }
            }
        }
    }
}
