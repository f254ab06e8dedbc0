import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Help Tolva understand you": the newest current beliefs and the proposals waiting for the
// user's read, each with its corrections. Every press goes to the world-model facet, which
// saves and publishes the corrected model; the card only shows what is published. Rows are keyed
// by the belief's or proposal's id: a row that stays keeps its "why" open across the updates a
// correction and the consolidation after it publish.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property WorldModelFacet world: appModel.worldModel
    readonly property string message: appModel.worldModelConsolidationMessage

    objectName: "profile.beliefs"
    visible: world.showsBeliefReview
    implicitHeight: visible ? column.implicitHeight + padding * 2 : 0

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14

        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            StateText {
                text: "Help Tolva understand you"
                font: Theme.sectionTitle
                color: Theme.ink
                Layout.fillWidth: true
            }
            StateText {
                text: "Tiny corrections make the private world model more useful. Nothing here trains a remote model."
                font: Theme.uiSmall
                Layout.fillWidth: true
            }
        }

        StateText {
            objectName: "profile.beliefs.message"
            visible: card.message.length > 0
            text: card.message
            font: Theme.rounded(13, Font.DemiBold)
            color: Theme.accent
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "profile.beliefs.learned"
            visible: card.world.learnedLines.length > 0
            radius: 16
            color: Theme.withOpacity(Theme.accentSoft, 0.4)
            implicitHeight: learned.implicitHeight + 24
            Layout.fillWidth: true
            ColumnLayout {
                id: learned
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 7
                StateText {
                    text: "Tolva noticed"
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                Repeater {
                    model: card.world.learnedLines
                    StateText {
                        required property string modelData
                        text: modelData
                        font: Theme.uiSmall
                        Layout.fillWidth: true
                    }
                }
            }
        }

        Repeater {
            model: KeyedRows { rows: card.world.reviewProposals }
            BeliefReviewRow {
                id: proposalRow
                required property var row
                objectName: "profile.beliefs.proposal." + row.id
                rowID: row.id
                headline: row.headline
                caption: "Tolva is holding this as a question\u2014not a fact\u2014until you weigh in."
                whyTitle: "Why Tolva noticed"
                proposal: true
                fill: Theme.withOpacity(Theme.accentSoft, 0.28)
                Layout.fillWidth: true
                onCorrected: (action) => card.world.reviewPersonalWorldModelProposal(proposalRow.rowID, action)
                StateText {
                    text: proposalRow.row.reason
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                    Layout.topMargin: 1
                }
            }
        }

        Repeater {
            model: KeyedRows { rows: card.world.reviewBeliefs }
            BeliefReviewRow {
                id: beliefRow
                required property var row
                objectName: "profile.beliefs.belief." + row.id
                rowID: row.id
                headline: row.claim
                whyTitle: "Why Tolva thinks this"
                fill: Qt.rgba(1, 1, 1, 0.68)
                Layout.fillWidth: true
                onCorrected: (action) => {
                    if (action === "outdated")
                        card.world.markPersonalBeliefOutdated(beliefRow.rowID)
                    else if (action === "forget")
                        card.world.forgetPersonalBeliefInterpretation(beliefRow.rowID)
                    else
                        card.world.applyPersonalBeliefVerdict(action, beliefRow.rowID)
                }
                ColumnLayout {
                    spacing: 7
                    Layout.fillWidth: true
                    Repeater {
                        model: beliefRow.row.sections
                        ColumnLayout {
                            id: section
                            required property var modelData
                            spacing: 3
                            Layout.fillWidth: true
                            StateText {
                                text: section.modelData.title
                                font: Theme.rounded(13, Font.Bold)
                                Layout.fillWidth: true
                            }
                            Repeater {
                                model: section.modelData.items
                                StateText {
                                    required property string modelData
                                    text: modelData
                                    font: Theme.uiSmall
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
