import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// What the account path promises, three rows under the form; the third follows the mode.
ColumnLayout {
    id: rows
    property bool createAccount: false

    objectName: "authTrustRows"
    spacing: 10

    Repeater {
        model: SignInRules.trustRows(rows.createAccount)
        RowLayout {
            id: trustRow
            required property var modelData
            required property int index
            objectName: "authTrustRow" + index
            spacing: 10
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.title + ". " + modelData.detail
            Layout.fillWidth: true
            Layout.leftMargin: 2
            Layout.rightMargin: 2
            Rectangle {
                implicitWidth: 24
                implicitHeight: 24
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.76)
                border.color: Theme.stroke
                border.width: 1
                Symbol {
                    anchors.centerIn: parent
                    name: trustRow.modelData.symbol
                    tint: Theme.accent
                    size: 13
                }
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    text: trustRow.modelData.title
                    textFormat: Text.PlainText
                    font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Bold)
                    color: Theme.ink
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
                Text {
                    text: trustRow.modelData.detail
                    textFormat: Text.PlainText
                    font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Normal)
                    color: Theme.mutedInk
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
