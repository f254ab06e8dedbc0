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
        Repeater {
            model: directory.appModel.people.directory
            ColumnLayout {
                id: section
                required property var modelData
                objectName: "peopleGroup." + modelData.group
                spacing: 7
                Layout.fillWidth: true
                RowLayout {
                    spacing: 7
                    Layout.fillWidth: true
                    Symbol {
                        name: section.modelData.systemImage
                        tint: section.modelData.color
                        size: 13
                    }
                    Text {
                        objectName: "peopleGroupTitle"
                        text: section.modelData.title
                        textFormat: Text.PlainText
                        font: Theme.rounded(11, Font.Black)
                        color: Theme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "peopleGroupCount"
                        text: String(section.modelData.count)
                        textFormat: Text.PlainText
                        font: Theme.rounded(9, Font.Black)
                        color: section.modelData.color
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Repeater {
                    model: section.modelData.people
                    PersonDirectoryRow {
                        required property var modelData
                        appModel: directory.appModel
                        person: modelData
                        reduceMotion: directory.reduceMotion
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
