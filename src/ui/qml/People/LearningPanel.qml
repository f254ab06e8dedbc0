import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "What Tolva is noticing": the role read and up to three current beliefs about the person,
// each reviewable, and the way to the full memory review.
Rectangle {
    id: panel
    required property AppModel appModel
    property var person: ({})
    readonly property var learning: person.learning ?? ({})
    readonly property color roleColor: learning.roleColor ?? Theme.mutedInk

    objectName: "learningPanel"
    implicitHeight: column.implicitHeight + 36
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.82)
    border.color: Theme.withOpacity(Theme.accent, 0.14)

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: panel.width - 36
        spacing: 12

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 36
                implicitHeight: 36
                radius: 18
                color: Theme.withOpacity(Theme.accentSoft, 0.5)
                Symbol { anchors.centerIn: parent; name: "sparkles"; tint: Theme.accent; size: 16 }
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "What Tolva is noticing"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(17, Font.Bold)
                    color: Theme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                StateText {
                    Layout.fillWidth: true
                    text: "You know your relationship best. Help Tolva get it right."
                }
            }
            LearningStatus {
                objectName: "learningChip"
                Layout.alignment: Qt.AlignTop
                text: panel.learning.chipText ?? ""
                confirmed: panel.learning.chipConfirmed ?? false
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: roleColumn.implicitHeight + 24
            radius: 15
            color: Theme.withOpacity(panel.roleColor, 0.07)
            ColumnLayout {
                id: roleColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 5
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Symbol { name: panel.learning.roleSymbol ?? ""; tint: Theme.ink; size: 11 }
                    StateText {
                        objectName: "roleReadLabel"
                        Layout.fillWidth: true
                        text: panel.learning.roleReadLabel ?? ""
                        font: Theme.rounded(11, Font.DemiBold)
                        color: Theme.ink
                    }
                }
                StateText {
                    objectName: "roleReadDetail"
                    Layout.fillWidth: true
                    text: panel.learning.roleReadDetail ?? ""
                    font: Theme.rounded(11, Font.Medium)
                }
            }
        }

        Repeater {
            model: panel.learning.beliefs ?? []
            BeliefRow {
                required property var modelData
                appModel: panel.appModel
                belief: modelData
                Layout.fillWidth: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            StateText {
                Layout.fillWidth: true
                text: "Tolva never treats a missing source as evidence or an interaction as proof of intimacy."
                font: Theme.rounded(9, Font.Medium)
            }
            ConnectionActionButton {
                objectName: "reviewMemoryButton"
                text: "Review memory"
                symbol: "checkmark.bubble"
                onClicked: panel.appModel.selectedTab = AppModel.SignedInTab.profile
            }
        }
    }
}
