import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One proposed person: include or leave out, why they were proposed, their role, and the
// full review of their conversation.
Rectangle {
    id: row
    required property var candidate
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property var conversationID: candidate.draft.conversationID
    readonly property var conversation: candidate.conversation === undefined ? null : candidate.conversation
    readonly property bool alreadySaved: screen.appModel.relationshipPeople.length >= 0
                                         && screen.appModel.people.personForConversation(conversationID) !== undefined
    readonly property string contextLine: MessagesRules.localContextLine(candidate.localContextMatchCount, candidate.localContextSourceTitles)
    readonly property string insightLine: MessagesRules.insightTitlesLine(candidate.draft.insights)

    objectName: "candidateRow." + conversationID
    radius: 15
    color: candidate.isIncluded ? Theme.withOpacity(Theme.accentSoft, 0.34) : Qt.rgba(1, 1, 1, 0.48)
    border.width: 1
    border.color: candidate.isIncluded ? Theme.withOpacity(Theme.accent, 0.3) : Theme.stroke
    implicitHeight: content.implicitHeight + 26

    RowLayout {
        id: content
        x: 13
        y: 13
        width: parent.width - 26
        spacing: 12

        PressButton {
            id: toggle
            objectName: "includeToggle." + row.conversationID
            text: (row.candidate.isIncluded ? "Remove " : "Add ") + row.candidate.name + (row.candidate.isIncluded ? " from map" : " to map")
            focusPolicy: Qt.StrongFocus
            reportsChoice: true
            choiceActive: row.candidate.isIncluded
            implicitWidth: 24
            implicitHeight: 24
            onClicked: row.controller.setPeopleMapCandidateIncluded(row.conversationID, !row.candidate.isIncluded)
            background: Rectangle { radius: 12; color: "transparent"; border.width: 0 }
            contentItem: Symbol {
                name: row.candidate.isIncluded ? "checkmark.circle.fill" : "circle"
                tint: row.candidate.isIncluded ? Theme.accent : Theme.withOpacity(Theme.mutedInk, 0.45)
                size: 20
            }
        }
        ConversationAvatar {
            visible: row.conversation !== null
            picture: row.conversation ? row.conversation.avatar : ""
            name: row.conversation ? row.conversation.title : ""
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                spacing: 7
                Text {
                    text: row.candidate.name
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    objectName: "inTolvaBadge"
                    visible: row.alreadySaved
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.82)
                    implicitWidth: badge.implicitWidth + 12
                    implicitHeight: badge.implicitHeight + 6
                    Text { id: badge; anchors.centerIn: parent; text: "IN TOLVA"; textFormat: Text.PlainText; font: Theme.rounded(8, Font.Black); color: Theme.accent }
                }
            }
            CardText { text: row.candidate.activityLabel; size: 10; weight: Font.DemiBold }
            RowLayout {
                spacing: 7
                Symbol { name: "circle.hexagongrid.fill"; tint: Theme.mutedInk; size: 9 }
                Text {
                    objectName: "importanceLabel"
                    text: MessagesRules.importanceLabel(row.candidate.importanceScore)
                    textFormat: Text.PlainText
                    font: Theme.rounded(9, Font.Bold)
                    color: Theme.mutedInk
                }
                RoleMenu {
                    objectName: "candidateRoleMenu." + row.conversationID
                    role: row.candidate.selectedRelationshipRole
                    onChosen: role => row.controller.setPeopleMapCandidateRoleName(row.conversationID, role)
                }
            }
            CardText {
                objectName: "suggestionLine"
                text: MessagesRules.suggestionLine(row.candidate.selectedRelationshipRole, row.candidate.suggestedRole,
                                                   row.candidate.suggestionConfidence, row.candidate.suggestionReasons)
                size: 9
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            CardText {
                visible: row.contextLine.length > 0
                text: row.contextLine
                size: 9
                weight: Font.DemiBold
                tint: Theme.accent
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            CardText {
                visible: row.insightLine.length > 0
                text: row.insightLine
                size: 10
                tint: Theme.accent
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        CompanionButton {
            objectName: "reviewCandidateButton." + row.conversationID
            text: "Review"
            kind: "bordered"
            small: true
            textColor: Theme.accent
            Layout.leftMargin: 8
            onClicked: {
                row.controller.reviewPeopleMapCandidate(row.conversationID)
                row.screen.syncSelectedPerson()
            }
        }
    }
}
