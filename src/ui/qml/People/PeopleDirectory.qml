import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The directory card: the people grouped by relationship, each group with its count.
Item {
    id: directory
    required property AppModel appModel
    property bool reduceMotion: false

    objectName: "peopleDirectory"
    implicitHeight: column.implicitHeight + 34

    SoftShadow {
        anchors.fill: parent
        radius: 24
        color: Theme.withOpacity(Theme.shadow, 0.78)
        blur: 14
        offsetY: 8
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: Qt.rgba(1, 1, 1, 0.82)
        border.color: Theme.stroke
    }
    ColumnLayout {
        id: column
        x: 17
        y: 17
        width: directory.width - 34
        spacing: 15

        ColumnLayout {
            spacing: 4
            Text {
                text: "RELATIONSHIPS"
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.roundedFamily, pixelSize: 9, weight: Font.Black, letterSpacing: 1.1 })
                color: Theme.accent
            }
            Text {
                text: "People in your life"
                textFormat: Text.PlainText
                font: Theme.rounded(18, Font.Bold)
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: "Different chapters. Familiar faces."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(10, Font.Medium)
                color: Theme.mutedInk
            }
        }
        // Keyed rows: a person whose role changes leaves one group and enters another, and every
        // other row stays as it is.
        Repeater {
            model: KeyedRows { rows: directory.appModel.people.directory }
            ColumnLayout {
                id: section
                required property var row
                objectName: "peopleGroup." + row.id
                spacing: 7
                Layout.fillWidth: true
                RowLayout {
                    spacing: 7
                    Layout.fillWidth: true
                    Symbol {
                        name: section.row.systemImage
                        tint: section.row.color
                        size: 13
                    }
                    Text {
                        objectName: "peopleGroupTitle"
                        text: section.row.title
                        textFormat: Text.PlainText
                        font: Theme.rounded(11, Font.Black)
                        color: Theme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "peopleGroupCount"
                        text: String(section.row.count)
                        textFormat: Text.PlainText
                        font: Theme.rounded(9, Font.Black)
                        color: section.row.color
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Repeater {
                    model: KeyedRows { rows: section.row.people }
                    PersonDirectoryRow {
                        required property var row
                        appModel: directory.appModel
                        person: row
                        reduceMotion: directory.reduceMotion
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
