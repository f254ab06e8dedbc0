import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The right pane: one main view (batch results, the review of a draft, the analysis card of
// the selected conversation, or a placeholder), then the message line and the saved people.
Item {
    id: pane
    required property CompanionState screen
    readonly property MessagesCompanionController controller: screen.controller
    readonly property string mainView: controller.isShowingBatchResults ? "batch"
                                     : controller.draft !== undefined ? "review"
                                     : controller.selectedConversation !== undefined ? "analysis" : "placeholder"
    objectName: "replayPane"

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: column
            width: Math.min(760, scroll.availableWidth - 60)
            x: (scroll.availableWidth - width) / 2
            y: 30
            spacing: 18

            // Each new main view fades in, rising from below (only fading with reduced motion,
            // and for the placeholder).
            Loader {
                id: mainLoader
                objectName: "replayMainView"
                readonly property bool moves: !pane.screen.reduceMotion && pane.mainView !== "placeholder"
                Layout.fillWidth: true
                sourceComponent: pane.mainView === "batch" ? batch
                               : pane.mainView === "review" ? review
                               : pane.mainView === "analysis" ? analysis : placeholder
                transform: Translate { id: rise }
                onLoaded: entrance.restart()
                ParallelAnimation {
                    id: entrance
                    NumberAnimation { target: mainLoader; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
                    NumberAnimation { target: rise; property: "y"; from: mainLoader.moves ? 28 : 0; to: 0; duration: 260; easing.type: Easing.OutCubic }
                }
            }

            Rectangle {
                objectName: "noticeLine"
                visible: pane.controller.notice.length > 0
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.68)
                Layout.fillWidth: true
                implicitHeight: noticeRow.implicitHeight + 28
                RowLayout {
                    id: noticeRow
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 8
                    Symbol { name: "checkmark.shield.fill"; tint: Theme.mutedInk; size: 13; Layout.alignment: Qt.AlignTop }
                    CardText {
                        objectName: "noticeText"
                        text: LinuxWording.text(pane.controller.notice)
                        weight: Font.DemiBold
                    }
                }
            }

            SavedPeopleCard {
                screen: pane.screen
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
        }
    }

    Component {
        id: batch
        BatchResultsCard { screen: pane.screen }
    }
    Component {
        id: review
        ReplayReview { screen: pane.screen }
    }
    Component {
        id: analysis
        AnalysisCard { screen: pane.screen }
    }
    Component {
        id: placeholder
        ColumnLayout {
            objectName: "chooseConversationPlaceholder"
            spacing: 8
            implicitHeight: 340
            Item { Layout.fillHeight: true }
            Symbol { name: "message.badge.waveform.fill"; tint: Theme.mutedInk; size: 34; Layout.alignment: Qt.AlignHCenter }
            Text {
                text: "Choose a conversation"
                textFormat: Text.PlainText
                font: Theme.rounded(19, Font.Bold)
                color: Theme.ink
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            CardText {
                text: "Only its title and message counts are shown until you choose Analyze."
                horizontalAlignment: Text.AlignHCenter
            }
            Item { Layout.fillHeight: true }
        }
    }
}
