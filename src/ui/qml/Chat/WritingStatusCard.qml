import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// While a private reply is produced: what the model is doing and for how long, every second.
Rectangle {
    id: card
    property date startedAt
    property bool hasOutput: false
    property date now: new Date()
    readonly property int elapsed: ChatRules.elapsedSeconds(startedAt, now)

    objectName: "writingStatusCard"
    implicitHeight: row.implicitHeight + 24
    radius: 14
    color: Theme.withOpacity(Theme.accentSoft, 0.25)

    Timer {
        interval: 1000
        repeat: true
        running: card.visible
        triggeredOnStart: true
        onTriggered: card.now = new Date()
    }

    RowLayout {
        id: row
        x: 12
        y: 12
        width: card.width - 24
        spacing: 10
        BusyIndicator {
            running: card.visible
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "writingTitle"
                text: ChatRules.writingTitle(card.hasOutput)
                textFormat: Text.PlainText
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.DemiBold })
                color: Theme.ink
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "writingDetail"
                text: ChatRules.writingDetail(card.elapsed)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11 })
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "writingElapsed"
            text: ChatRules.elapsedLabel(card.elapsed)
            font: Qt.font({ family: "DejaVu Sans Mono", pixelSize: 12 })
            color: Theme.mutedInk
        }
    }
}
