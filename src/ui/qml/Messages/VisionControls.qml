import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The local photo look for one saved person: the look button (or why it cannot run), and a
// pending draft to save as context or dismiss.
ColumnLayout {
    id: controls
    required property var person
    required property AppModel appModel
    property bool looking: false
    property bool busyElsewhere: false
    property var draft
    readonly property var visionModel: appModel.people.installedVisionModelDescriptor

    objectName: "visionControls." + person.id
    spacing: 8
    // A fresh draft opens below the button that asked for it: it is brought into view, once
    // laid out.
    onDraftChanged: if (draft !== undefined) Qt.callLater(() => ViewRules.bringIntoView(draftCard))
    readonly property string message: appModel.relationshipVisionMessage ?? ""
    // The controller's vision message is one for the app: it shows beside the person acted on here.
    property bool actedHere: false

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        RowLayout {
            id: lookingRow
            visible: controls.looking
            spacing: 8
            BusyIndicator { running: lookingRow.visible; Layout.preferredWidth: 14; Layout.preferredHeight: 14; Accessible.ignored: true }
            CardText { text: LinuxWording.text("Looking at one photo on this Mac\u2026"); size: 10; weight: Font.Bold; tint: Theme.accent; Layout.fillWidth: false }
        }
        CompanionButton {
            objectName: "getLocalVision." + controls.person.id
            visible: !controls.looking && controls.visionModel === undefined
            text: "Get local vision"
            symbol: "arrow.down.circle.fill"
            kind: "bordered"
            small: true
            onClicked: controls.appModel.selectedTab = AppModel.SignedInTab.models
        }
        CardText {
            visible: !controls.looking && controls.visionModel === undefined
            text: "Gemma 4 E2B is the recommended private photo model."
            size: 9
            weight: Font.DemiBold
        }
        CompanionButton {
            objectName: "lookLocally." + controls.person.id
            visible: !controls.looking && controls.visionModel !== undefined
            text: controls.draft === undefined ? "Look locally" : "Look again"
            symbol: "viewfinder.circle.fill"
            small: true
            enabled: !controls.busyElsewhere
            onClicked: {
                controls.actedHere = true
                controls.appModel.people.readPhoto(controls.person.id, controls.person.photoAssetIdentifiers[0])
            }
        }
        CardText {
            visible: !controls.looking && controls.visionModel !== undefined
            text: MessagesRules.visionCaption(controls.visionModel)
            size: 9
            weight: Font.DemiBold
        }
    }

    // What the last look or save did ("Saved the reviewed photo context for ...").
    CardText {
        objectName: "visionMessage." + controls.person.id
        visible: controls.actedHere && controls.message.length > 0 && !controls.looking
        text: controls.message
        size: 10
        weight: Font.DemiBold
        tint: Theme.accent
    }

    CompanionCard {
        id: draftCard
        objectName: "visionDraft." + controls.person.id
        visible: controls.draft !== undefined
        padding: 11
        radius: 13
        spacing: 8
        fill: Qt.rgba(1, 1, 1, 0.72)
        outline: Theme.withOpacity(Theme.accent, 0.24)
        Layout.fillWidth: true
        RowLayout {
            Layout.fillWidth: true
            Symbol { name: "sparkles"; tint: Theme.accent; size: 9 }
            CardText { text: "VISION DRAFT"; size: 9; weight: Font.Black; tint: Theme.accent }
            CardText { text: "Not saved yet"; size: 9; weight: Font.Bold; horizontalAlignment: Text.AlignRight }
        }
        TextEdit {
            text: controls.draft === undefined ? "" : controls.draft.observation
            readOnly: true
            selectByMouse: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.Medium)
            color: Theme.ink
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CardText {
            text: "Check this carefully. Tolva can describe visible details, but it cannot verify identity, relationships, feelings, or where a photo was taken."
            size: 9
        }
        RowLayout {
            spacing: 8
            CompanionButton {
                objectName: "saveVisionDraft." + controls.person.id
                text: "Save as context"
                small: true
                onClicked: {
                    controls.actedHere = true
                    controls.appModel.people.saveVisionDraft(controls.person.id)
                }
            }
            CompanionButton {
                objectName: "dismissVisionDraft." + controls.person.id
                text: "Dismiss"
                kind: "bordered"
                small: true
                onClicked: {
                    controls.actedHere = true
                    controls.appModel.people.dismissVisionDraft(controls.person.id)
                }
            }
        }
    }
}
