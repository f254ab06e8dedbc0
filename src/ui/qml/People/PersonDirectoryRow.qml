import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One person in the directory: avatar, name and what stands out (a keepsake, a moment, else the
// role); pressing it selects the person.
PressButton {
    id: row
    required property AppModel appModel
    property var person: ({})
    property bool reduceMotion: false
    // Selected when the screen's selected person (the first one without a choice) is this one.
    readonly property bool selected: appModel.people.selectedPersonID === person.id

    objectName: "personDirectoryRow." + (person.id ?? "")
    text: (person.name ?? "") + ", " + (person.subtitle ?? "")
    focusPolicy: Qt.StrongFocus
    implicitHeight: content.implicitHeight + 18
    onClicked: row.appModel.people.selectPerson(row.person.id)

    background: Rectangle {
        radius: 15
        color: row.selected ? Theme.withOpacity(Theme.accentSoft, 0.42) : Qt.rgba(1, 1, 1, 0.64)
        border.width: 1
        border.color: row.selected ? Theme.withOpacity(Theme.accent, 0.24) : Theme.stroke
        Behavior on color { enabled: !row.reduceMotion; ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }
    contentItem: Item {
        RowLayout {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            x: 9
            width: parent.width - 18
            spacing: 10
            PersonAvatar {
                person: row.person
                size: 46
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
                    maximumLineCount: 1
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.ink
                }
                Text {
                    objectName: "personDirectoryRowSubtitle"
                    Layout.fillWidth: true
                    text: row.person.subtitle ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Theme.rounded(10, Font.Medium)
                    color: row.selected ? Theme.accent : Theme.mutedInk
                }
            }
            Symbol {
                Layout.leftMargin: 4
                name: row.selected ? "chevron.right.circle.fill" : "chevron.right"
                tint: row.selected ? Theme.accent : Theme.withOpacity(Theme.mutedInk, 0.45)
                size: 10
            }
        }
    }
}
