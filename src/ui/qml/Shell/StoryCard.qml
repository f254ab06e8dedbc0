import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A short story of the selected non-chat tab.
Rectangle {
    id: card
    property string tab
    readonly property var story: ViewRules.storyCard(tab)

    objectName: "sectionStory"
    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.72)
    border.color: Theme.stroke

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 11
        RowLayout {
            spacing: 8
            Rectangle {
                implicitWidth: 30
                implicitHeight: 30
                radius: 15
                color: Theme.withOpacity(Theme.accentSoft, 0.24)
                Symbol {
                    anchors.centerIn: parent
                    name: card.story.symbol ?? ""
                    tint: Theme.accent
                    size: 14
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "PERSONAL AI"
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: 9
                font.weight: Font.Black
                font.letterSpacing: 0.9
                color: Theme.clay
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "storyTitle"
            text: card.story.title ?? ""
            textFormat: Text.PlainText
            font: Theme.rounded(15, Font.Bold)
            color: Theme.ink
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "storyBody"
            text: card.story.body ?? ""
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.Medium)
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        CareSignal {
            label: "open when you need it"
        }
    }
}
