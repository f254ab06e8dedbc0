import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The screen's head: the app's name, a chip naming the account server, and the title and
// subtitle of the stage (and, before a code is sent, of the mode).
ColumnLayout {
    id: header
    required property AppModel appModel
    readonly property bool verifyStage: appModel.account.verifyStage
    readonly property bool createAccount: appModel.account.createAccountMode

    spacing: 12

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Symbol {
            name: "heart.text.square.fill"
            tint: Theme.accent
            size: 15
        }
        Text {
            text: "Velmora Local"
            textFormat: Text.PlainText
            font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Bold)
            color: Theme.accent
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        Rectangle {
            id: serverChip
            // The check mark stands only while the server has not been found unreachable.
            readonly property bool reachable: header.appModel.account.accountServerReachable
            objectName: "authServerChip"
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.78)
            border.color: Theme.stroke
            border.width: 1
            implicitHeight: chipRow.implicitHeight + 14
            implicitWidth: chipRow.implicitWidth + 20
            Layout.maximumWidth: header.width * 0.6
            Accessible.role: Accessible.StaticText
            Accessible.name: chipText.text + (serverChip.reachable ? "" : ", cannot be reached")
            RowLayout {
                id: chipRow
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                Symbol {
                    objectName: "authServerChipSymbol"
                    name: serverChip.reachable ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"
                    tint: serverChip.reachable ? Theme.ink : Theme.accent
                    size: 13
                }
                Text {
                    id: chipText
                    objectName: "authServerChipText"
                    text: header.appModel.account.accountServerLabel
                    textFormat: Text.PlainText
                    font: Theme.uiSmall
                    color: Theme.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.uiSmall.pixelSize * 0.72)
                    Layout.fillWidth: true
                }
            }
        }
    }
    Text {
        objectName: "authHeaderTitle"
        text: SignInRules.headerTitle(header.verifyStage, header.createAccount)
        textFormat: Text.PlainText
        font: Theme.heroTitle
        color: Theme.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
        Layout.fillWidth: true
    }
    Text {
        objectName: "authHeaderSubtitle"
        text: SignInRules.headerSubtitle(header.verifyStage, header.createAccount)
        textFormat: Text.PlainText
        font: Theme.uiBody
        color: Theme.mutedInk
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.fillWidth: true
    }
}
