import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The privacy status card above the foot of the sidebar.
Rectangle {
    id: card
    required property AppModel appModel

    objectName: "privacyStatus"
    implicitHeight: row.implicitHeight + 22
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.68)
    border.color: Theme.stroke

    RowLayout {
        id: row
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        width: card.width - 22
        spacing: 9
        Item {
            implicitWidth: 7
            implicitHeight: 7
            Rectangle {
                anchors.centerIn: parent
                width: 15
                height: 15
                radius: 7.5
                color: Theme.withOpacity(Theme.mint, 0.2)
            }
            Rectangle {
                anchors.fill: parent
                radius: 3.5
                color: Theme.mint
            }
        }
        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Local is ready when you are"
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Bold)
                color: Theme.ink
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "privacySubtitle"
                text: ViewRules.privacySubtitle(card.appModel.models.hasVerifiedLocalReply,
                                                (card.appModel.localModelStatus.kind ?? "") === "ready")
                textFormat: Text.PlainText
                font: Theme.rounded(9, Font.DemiBold)
                color: Theme.mutedInk
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Symbol {
            name: "lock.fill"
            tint: Theme.mint
            size: 11
        }
    }
}
