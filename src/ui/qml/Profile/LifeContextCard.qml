import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Where the user connects, refreshes and disconnects the on-device life-context sources, one
// row each; the controller does the work and the card shows what it publishes.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var rows: LifeContextRules.rows(appModel.lifeContextAccessStates,
                                                      appModel.lifeContext.lifeContextVaultSummaries,
                                                      appModel.activeLifeContextOperation ?? "")

    objectName: "profile.lifeContext"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 16

        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            PetSprite {
                objectName: "lifeContextPet"
                isThinking: false
                presenceLevel: 0.48
                Layout.preferredWidth: 54
                Layout.preferredHeight: 54
                Layout.alignment: Qt.AlignTop
                Accessible.ignored: true
            }
            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                StateText {
                    objectName: "profile.lifeContext.title"
                    text: "Life Context"
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    text: LifeContextRules.intro()
                    font: Theme.uiSmall
                    Layout.fillWidth: true
                }
            }
            Rectangle {
                objectName: "profile.lifeContext.badge"
                Layout.alignment: Qt.AlignTop
                Layout.leftMargin: 12
                implicitWidth: badgeText.implicitWidth + 20
                implicitHeight: badgeText.implicitHeight + 14
                radius: height / 2
                color: Theme.withOpacity(Theme.accentSoft, 0.55)
                Accessible.role: Accessible.StaticText
                Accessible.name: badgeText.text
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: LifeContextRules.badge()
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.Bold)
                    color: Theme.accent
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: note.implicitHeight + 24
            radius: 16
            color: Qt.rgba(1, 1, 1, 0.66)
            border.color: Theme.stroke
            border.width: 1
            StateText {
                id: note
                objectName: "profile.lifeContext.note"
                anchors.fill: parent
                anchors.margins: 12
                text: LifeContextRules.permissionsNote()
                font: Theme.uiSmall
            }
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            Repeater {
                model: KeyedRows { rows: card.rows }
                LifeContextSourceRow {
                    required property var row
                    appModel: card.appModel
                    source: row
                    Layout.fillWidth: true
                }
            }
        }

        // The message slides in from above as it fades in, and fades and slides out as it goes,
        // keeping its last words until it is gone.
        RowLayout {
            id: message
            readonly property string current: card.appModel.lifeContextMessage ?? ""
            readonly property bool hasMessage: current.length > 0
            property string shownText: ""
            onCurrentChanged: if (current.length > 0) shownText = current
            Component.onCompleted: shownText = current
            objectName: "profile.lifeContext.message"
            visible: opacity > 0
            spacing: 8
            Layout.fillWidth: true
            opacity: hasMessage ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
            transform: Translate {
                y: message.hasMessage ? 0 : -8
                Behavior on y { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            }
            Symbol {
                name: "checkmark.shield.fill"
                tint: Theme.accent
                size: 14
                Layout.alignment: Qt.AlignTop
            }
            StateText {
                objectName: "profile.lifeContext.messageText"
                text: message.shownText
                font: Theme.rounded(13, Font.DemiBold)
                color: Theme.accent
                Layout.fillWidth: true
            }
        }

        Flow {
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: LifeContextRules.chips()
                SmallBadge {
                    required property string modelData
                    text: modelData
                    textColor: Theme.mutedInk
                }
            }
        }
    }
}
