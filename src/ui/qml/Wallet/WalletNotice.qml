import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The banner of the controller's wallet message, with a close button; after a failed balance
// read it is a warning headed by what failed, with "Try again".
Rectangle {
    id: notice
    property string message
    // What failed, above the failure's own sentence; empty for any other message.
    property string title
    property bool failed: false
    signal dismissed()
    signal retryRequested()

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
            name: notice.failed ? "exclamationmark.triangle.fill" : "sparkles"
            tint: notice.failed ? Qt.rgba(0.76, 0.16, 0.30, 1) : Theme.accent
            size: 14
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                objectName: "walletNoticeTitle"
                visible: notice.title.length > 0
                text: notice.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(13, Font.Bold)
                color: Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
            }
            Text {
                objectName: "walletNoticeText"
                text: notice.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(13, notice.title.length > 0 ? Font.Medium : Font.DemiBold)
                color: notice.title.length > 0 ? Theme.mutedInk : Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
            }
        }
        WalletButton {
            objectName: "walletNoticeRetry"
            visible: notice.failed
            text: qsTr("Try again")
            symbol: "arrow.clockwise"
            textColor: Theme.white
            fillColor: Theme.ink
            strokeColor: "transparent"
            cornerRadius: 8
            onClicked: notice.retryRequested()
        }
        WalletButton {
            objectName: "walletNoticeClose"
            symbol: "xmark"
            textColor: Theme.mutedInk
            fillColor: "transparent"
            strokeColor: "transparent"
            // As large as the other banners' close symbols.
            symbolSize: 16
            horizontalPadding: 4
            verticalPadding: 4
            Accessible.name: qsTr("Close")
            onClicked: notice.dismissed()
        }
    }
}
