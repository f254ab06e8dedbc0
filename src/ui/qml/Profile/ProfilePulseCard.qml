import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Profile pulse": the headline, four counts, and the latest account thread's recap when there is one.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var snapshot: appModel.personalization
    readonly property string continuity: SelfMapRules.continuityLine(snapshot)

    objectName: "profile.pulse"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        StateText {
            Accessible.role: Accessible.Heading
            text: qsTr("Profile pulse")
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            objectName: "profile.pulse.headline"
            text: card.snapshot ? card.snapshot.headline : ""
            font: Theme.uiBody
            Layout.fillWidth: true
        }
        StateText {
            text: qsTr("A compact read made from profile facts, standout traits, memory anchors, and recaps.")
            font: Theme.rounded(11, Font.Medium)
            color: Theme.accent
            Layout.fillWidth: true
        }
        ProfileStatsGrid {
            objectName: "profile.pulse.stats"
            items: SelfMapRules.pulseStats(card.snapshot, card.appModel.vault.sources)
            Layout.fillWidth: true
        }
        StateText {
            objectName: "profile.pulse.continuity"
            visible: card.continuity.length > 0
            text: card.continuity
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}
