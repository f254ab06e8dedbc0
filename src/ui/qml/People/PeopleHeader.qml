import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The fixed row above the people screen: the privacy pill, a quiet note while the people are
// being gathered, and the buttons to the sources and to adding a person.
RowLayout {
    id: header
    required property AppModel appModel

    spacing: 12

    Rectangle {
        objectName: "peoplePrivacyPill"
        implicitWidth: pillRow.implicitWidth + 22
        implicitHeight: pillRow.implicitHeight + 16
        radius: height / 2
        color: Theme.withOpacity(Theme.mint, 0.12)
        Accessible.role: Accessible.StaticText
        Accessible.name: pillText.text
        RowLayout {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                name: "lock.fill"
                tint: Theme.mint
                size: 10
            }
            Text {
                id: pillText
                text: LinuxWording.text("Private on this Mac")
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: Theme.mint
            }
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 12
    }
    RowLayout {
        objectName: "peopleGatheringNote"
        visible: header.appModel.people.isPreparingProjection
        spacing: 7
        Accessible.role: Accessible.StaticText
        Accessible.name: gatheringText.text
        BusyIndicator {
            running: parent.visible
            implicitWidth: 14
            implicitHeight: 14
        }
        Text {
            id: gatheringText
            text: "Gathering your people"
            textFormat: Text.PlainText
            font: Theme.rounded(10, Font.DemiBold)
            color: Theme.mutedInk
        }
    }
    ConnectionActionButton {
        objectName: "peopleSourcesButton"
        text: "Sources"
        symbol: "square.stack.3d.up"
        onClicked: header.appModel.people.openSources()
    }
    ConnectionActionButton {
        objectName: "peopleAddPersonButton"
        text: "Add person"
        symbol: "person.crop.circle.badge.plus"
        prominent: true
        onClicked: header.appModel.people.isShowingMessagesSource = true
    }
}
