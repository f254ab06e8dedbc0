import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Stands in for the timeline while a People conversation waits for the user's first words.
Rectangle {
    id: card
    property string name

    objectName: "peopleIntroCard"
    implicitHeight: column.implicitHeight + 52
    radius: 22
    color: Qt.rgba(1, 1, 1, 0.8)

    ColumnLayout {
        id: column
        x: 26
        y: 26
        width: card.width - 52
        spacing: 12
        RowLayout {
            spacing: 5
            Symbol { name: "heart"; tint: Theme.accent; size: 10 }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: qsTr("A LITTLE CLOSER")
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 10, weight: Font.Bold, letterSpacing: 1.5 })
                color: Theme.accent
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "peopleIntroTitle"
            text: qsTr("A little space for you and %1").arg(card.name)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Qt.font({ family: "DejaVu Serif", pixelSize: 30, weight: Font.Medium })
            color: Theme.ink
            Layout.fillWidth: true
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Start with your side of the story. Your draft is below, ready to make your own.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 14 })
            color: Theme.mutedInk
            Layout.fillWidth: true
        }
    }
}
