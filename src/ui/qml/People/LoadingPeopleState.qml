import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Shown while the first people are being gathered.
Rectangle {
    id: card
    objectName: "loadingPeopleState"
    implicitHeight: row.implicitHeight + 36
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.76)
    border.color: Theme.stroke
    Accessible.role: Accessible.StaticText
    Accessible.name: title.text

    RowLayout {
        id: row
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - 36
        spacing: 14
        BusyIndicator {
            running: card.visible
            implicitWidth: 22
            implicitHeight: 22
            palette.dark: Theme.accent
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                id: title
                text: "Gathering your relationship map"
                textFormat: Text.PlainText
                font: Theme.rounded(14, Font.Bold)
                color: Theme.ink
            }
            Text {
                Layout.fillWidth: true
                text: "Tolva is joining a bounded set of approved references without reopening the whole vault."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
            }
        }
    }
}
