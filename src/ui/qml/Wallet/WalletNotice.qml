import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The banner of the controller's wallet message, with a close button.
Rectangle {
    id: notice
    property string message
    signal dismissed()

    objectName: "walletNotice"
    implicitHeight: row.implicitHeight + 24
    radius: 16
    color: Theme.withOpacity(Theme.accentSoft, 0.38)
    border.color: Theme.withOpacity(Theme.accent, 0.14)
    border.width: 1

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 10
        Symbol {
            name: "sparkles"
            tint: Theme.accent
            size: 14
        }
        Text {
            objectName: "walletNoticeText"
            text: notice.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.rounded(13, Font.DemiBold)
            color: Theme.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
        }
        WalletButton {
            objectName: "walletNoticeClose"
            symbol: "xmark"
            textColor: Theme.mutedInk
            fillColor: "transparent"
            strokeColor: "transparent"
            labelFont: Theme.rounded(10, Font.Bold)
            horizontalPadding: 4
            verticalPadding: 4
            Accessible.name: qsTr("Close")
            onClicked: notice.dismissed()
        }
    }
}
