import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One promise of the brand panel: a round symbol, a title and a wrapping detail.
RowLayout {
    id: row
    property string title
    property string detail
    property string symbol

    spacing: 12
    Layout.fillWidth: true

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 32
        implicitHeight: 32
        radius: 16
        color: Theme.withOpacity(Theme.accentSoft, 0.58)
        Symbol {
            anchors.centerIn: parent
            name: row.symbol
            tint: Theme.accent
            size: 16
        }
    }
    ColumnLayout {
        spacing: 3
        Layout.fillWidth: true
        Text {
            text: row.title
            textFormat: Text.PlainText
            font: Theme.rounded(13, Font.Bold)
            color: Theme.ink
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "promiseDetail"
            text: row.detail
            textFormat: Text.PlainText
            font: Theme.rounded(12, Font.Medium)
            color: Theme.mutedInk
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
    }
}
