import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// Stands in for the pages that need an account in the private workspace: connect one, or
// go back to the private chat.
Item {
    id: view
    required property AppModel appModel

    objectName: "connectVelmoraView"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(470, view.width) - 56
        spacing: 18

        BrandMark {
            size: 88
            cornerRadius: 22
            Layout.preferredWidth: size
            Layout.preferredHeight: size
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "connectVelmoraTitle"
            text: "A little more you"
            textFormat: Text.PlainText
            font: Theme.rounded(22, Font.Bold)
            color: Theme.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Layout.fillWidth: true
        }
        Text {
            text: "Bring your Velmora profile and memories into this workspace whenever you're ready. Your Private Tolva conversations stay on this device."
            textFormat: Text.PlainText
            font: Theme.uiBody
            color: Theme.mutedInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
        }
        AuthButton {
            objectName: "local.connect-velmora"
            text: "Connect Velmora"
            symbol: "person.crop.circle.badge.plus"
            textColor: Theme.white
            fillColor: Theme.accent
            strokeColor: "transparent"
            labelFont: Theme.rounded(Theme.uiBody.pixelSize, Font.DemiBold)
            horizontalPadding: 20
            verticalPadding: 12
            onClicked: view.appModel.workspace.requestVelmoraConnection()
            Layout.alignment: Qt.AlignHCenter
        }
        AuthButton {
            objectName: "connectVelmoraKeepPrivate"
            text: "Keep chatting privately"
            textColor: Theme.accent
            fillColor: "transparent"
            strokeColor: "transparent"
            labelFont: Theme.rounded(Theme.uiBody.pixelSize, Font.Normal)
            onClicked: view.appModel.selectedTab = AppModel.SignedInTab.chat
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
