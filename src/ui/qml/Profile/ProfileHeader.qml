import QtQuick
import Velmora.App
import Velmora.Ui

// The page's title, promise, the account's name, its counts, the vault refresh and the web
// link. A plain Column: a layout nested in the page's layout missed re-arranging when the
// chips changed (Qt 6.4).
Column {
    id: header
    required property AppModel appModel
    readonly property var snapshot: appModel.personalization

    objectName: "profile.header"
    spacing: 10

    Text {
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: qsTr("Your story, held close")
        textFormat: Text.PlainText
        font: Theme.heroTitle
        color: Theme.ink
        wrapMode: Text.Wrap
        width: parent.width
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: qsTr("A living view of the memories, traits, and private pieces Tolva can use here \u2014 with their sources and uncertainty still visible.")
        textFormat: Text.PlainText
        font: Theme.uiBody
        color: Theme.mutedInk
        wrapMode: Text.Wrap
        width: parent.width
    }
    Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.72)
        implicitWidth: name.implicitWidth + 24
        implicitHeight: name.implicitHeight + 16
        Text {
            id: name
            objectName: "profile.displayName"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.centerIn: parent
            text: header.snapshot ? header.snapshot.displayName : ""
            textFormat: Text.PlainText
            font: Theme.rounded(13, Font.Bold)
            color: Theme.accent
        }
    }
    Flow {
        spacing: 8
        width: parent.width
        Repeater {
            model: ProfileRules.headerChips(header.snapshot ? header.snapshot.connectedSources.length : 0,
                                            header.snapshot ? header.snapshot.memoryHighlights.length : 0,
                                            header.appModel.vault.hasVault, header.appModel.vault.documentTotal)
            StatChip {
                required property string modelData
                required property int index
                objectName: "profile.chip" + index
                text: modelData
            }
        }
    }
    Flow {
        spacing: 10
        width: parent.width
        CapsuleAction {
            objectName: "profile.refresh"
            readonly property bool syncing: header.appModel.isSyncingLocalDataVault
            text: syncing ? qsTr("Refreshing") : qsTr("Refresh data")
            symbol: "arrow.clockwise"
            busy: syncing
            enabled: !syncing
            onClicked: header.appModel.vault.syncVault(true)
        }
        CapsuleAction {
            objectName: "profile.addMore"
            text: qsTr("Add more on Velmora")
            symbol: "plus.circle.fill"
            filled: false
            onClicked: header.appModel.vault.openMakerWebsite()
        }
    }
}
