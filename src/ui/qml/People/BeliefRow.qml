import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One belief about the person: status, claim, the kinds of sources behind it, the evidence on
// request, and the user's verdicts, each acting on the first press.
Rectangle {
    id: row
    required property AppModel appModel
    property var belief: ({})
    property bool showsEvidence: false

    objectName: "beliefRow." + (belief.id ?? "")
    implicitHeight: column.implicitHeight + 34
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.72)
    border.color: Theme.stroke

    ColumnLayout {
        id: column
        x: 17
        y: 17
        width: row.width - 34
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            LearningStatus {
                objectName: "beliefStatus"
                text: row.belief.statusLabel ?? ""
                confirmed: row.belief.isConfirmed ?? false
            }
            Item { Layout.fillWidth: true }
            StateText {
                text: row.belief.updatedText ?? ""
                font: Theme.rounded(10, Font.Medium)
                wrapMode: Text.NoWrap
            }
        }
        TextEdit {
            objectName: "beliefClaim"
            Layout.fillWidth: true
            text: row.belief.claim ?? ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: Theme.rounded(15, Font.Medium)
            color: Theme.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Flow {
            visible: (row.belief.kinds ?? []).length > 0
            spacing: 5
            Layout.fillWidth: true
            Repeater {
                model: row.belief.kinds ?? []
                Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "beliefKind"
                    implicitWidth: chipRow.implicitWidth + 12
                    implicitHeight: chipRow.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.82)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: chip.modelData.title
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol { name: chip.modelData.symbol; tint: Theme.mutedInk; size: 9 }
                        Text {
                            text: chip.modelData.title
                            textFormat: Text.PlainText
                            font: Theme.rounded(8, Font.Bold)
                            color: Theme.mutedInk
                        }
                    }
                }
            }
        }
        TextButton {
            objectName: "beliefWhy"
            flat: true
            padding: 0
            text: "Why Tolva thinks this"
            icon.source: "image://symbol/" + (row.showsEvidence ? "chevron.down" : "chevron.right") + "/" + Theme.accent.toString().substring(1)
            icon.width: 10
            icon.height: 10
            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.Medium })
            palette.buttonText: Theme.accent
            Accessible.role: Accessible.Button
            onClicked: row.showsEvidence = !row.showsEvidence
        }
        ColumnLayout {
            objectName: "beliefEvidence"
            visible: row.showsEvidence
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 8
            StateText {
                visible: (row.belief.supporting ?? []).length === 0
                Layout.fillWidth: true
                text: "No linked supporting evidence yet. Treat this as a tentative read."
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12 })
            }
            Repeater {
                model: row.belief.supporting ?? []
                ColumnLayout {
                    id: item
                    required property var modelData
                    spacing: 4
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 4
                        Symbol { name: item.modelData.symbol; tint: Theme.mutedInk; size: 11 }
                        StateText { text: item.modelData.title; font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.DemiBold }) }
                    }
                    SelectableText { objectName: "beliefEvidenceText"; Layout.fillWidth: true; text: item.modelData.content; font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12 }) }
                }
            }
            StateText {
                objectName: "beliefAgainstHeading"
                visible: (row.belief.contradicting ?? []).length > 0
                text: "Context that complicates this read"
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.DemiBold })
            }
            Repeater {
                model: row.belief.contradicting ?? []
                ColumnLayout {
                    id: against
                    required property var modelData
                    spacing: 4
                    Layout.fillWidth: true
                    StateText { text: against.modelData.title; font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12, weight: Font.DemiBold }) }
                    SelectableText { Layout.fillWidth: true; text: against.modelData.content; font: Qt.font({ family: Theme.defaultFamily, pixelSize: 12 }) }
                }
            }
        }
        Flow {
            spacing: 8
            Layout.fillWidth: true
            ModelButton {
                objectName: "beliefConfirm"
                primary: false
                textColor: Theme.accent
                labelFont: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.Medium })
                text: row.belief.confirmTitle ?? ""
                enabled: row.belief.canConfirm ?? false
                onClicked: row.appModel.people.applyBeliefVerdict(row.belief.id, "accurate")
            }
            ModelButton {
                id: correcting
                objectName: "beliefNeedsCorrecting"
                primary: false
                textColor: Theme.accent
                labelFont: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.Medium })
                text: "Needs correcting"
                symbol: "chevron.down"
                onClicked: correctionMenu.open()
                ThemedMenu {
                    id: correctionMenu
                    objectName: "beliefCorrectionMenu"
                    y: correcting.height
                    ThemedMenuItem {
                        id: partlyItem
                        objectName: "beliefPartlyTrue"
                        text: "Only partly true"
                        onTriggered: row.appModel.people.applyBeliefVerdict(row.belief.id, "partlyAccurate")
                    }
                    ThemedMenuItem {
                        id: notRightItem
                        objectName: "beliefNotRight"
                        text: "That\u2019s not right"
                        onTriggered: row.appModel.people.applyBeliefVerdict(row.belief.id, "inaccurate")
                    }
                    ThemedMenuItem {
                        id: noLongerItem
                        objectName: "beliefNoLongerTrue"
                        text: "No longer true"
                        onTriggered: row.appModel.people.markBeliefOutdated(row.belief.id)
                    }
                }
            }
            ModelButton {
                objectName: "beliefStopUsing"
                primary: false
                textColor: Theme.accent
                labelFont: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.Medium })
                text: "Stop using this"
                ToolTip.visible: hovered
                ToolTip.text: "Exclude this interpretation from Tolva\u2019s current understanding. Your original sources stay intact."
                onClicked: row.appModel.people.applyBeliefVerdict(row.belief.id, "notForMe")
            }
        }
    }
}
