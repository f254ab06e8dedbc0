import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One interaction channel of the person: what it is, how much it holds, where it lives, and
// its highlight lines; the Messages lane also shows the user's own recent words.
Rectangle {
    id: laneCard
    required property AppModel appModel
    property var person: ({})
    property var lane: ({})
    readonly property color tone: lane.color ?? Theme.mutedInk

    objectName: "sourceLane." + (lane.id ?? "")
    implicitHeight: column.implicitHeight + 26
    radius: 17
    color: Qt.rgba(1, 1, 1, 0.74)
    border.color: Theme.withOpacity(tone, 0.15)

    ColumnLayout {
        id: column
        x: 13
        y: 13
        width: laneCard.width - 26
        spacing: 9
        RowLayout {
            spacing: 9
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 11
                color: Theme.withOpacity(laneCard.tone, 0.1)
                Symbol { anchors.centerIn: parent; name: laneCard.lane.symbol ?? ""; tint: laneCard.tone; size: 14 }
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    objectName: "sourceLaneTitle"
                    text: laneCard.lane.title ?? ""
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StateText {
                    objectName: "sourceLaneCount"
                    text: laneCard.lane.countLabel ?? ""
                    font: Theme.rounded(9, Font.DemiBold)
                }
            }
            SourceBadge { objectName: "localBadge"; visible: laneCard.lane.isLocal ?? false; text: "LOCAL"; symbol: "laptopcomputer"; tint: Theme.accent }
            SourceBadge { objectName: "velmoraBadge"; visible: laneCard.lane.isVelmora ?? false; text: "VELMORA"; symbol: "cloud.fill"; tint: Theme.systemBlue }
        }
        StateText {
            Layout.fillWidth: true
            text: laneCard.lane.description ?? ""
            font: Theme.rounded(10, Font.Medium)
        }
        Repeater {
            model: laneCard.lane.highlights ?? []
            RowLayout {
                id: highlight
                required property string modelData
                spacing: 7
                Layout.fillWidth: true
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 5
                    implicitWidth: 5
                    implicitHeight: 5
                    radius: 2.5
                    color: Theme.withOpacity(laneCard.tone, 0.62)
                }
                StateText {
                    Layout.fillWidth: true
                    text: highlight.modelData
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Theme.rounded(10, Font.Medium)
                    color: Theme.ink
                }
            }
        }
        MessagesExamples {
            visible: laneCard.lane.showsExamples ?? false
            appModel: laneCard.appModel
            person: laneCard.person
            Layout.fillWidth: true
        }
    }
}
