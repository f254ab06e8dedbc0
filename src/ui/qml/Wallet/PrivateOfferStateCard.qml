import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A small status card of the private offers section: symbol, title and detail.
Rectangle {
    id: state
    property string title
    property string detail
    property string symbol

    implicitHeight: row.implicitHeight + 30
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.75)
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ". " + detail

    RowLayout {
        id: row
        x: 15
        y: 15
        width: parent.width - 30
        spacing: 12
        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: 19
            color: Theme.withOpacity(Theme.accentSoft, 0.4)
            Layout.alignment: Qt.AlignTop
            Symbol { anchors.centerIn: parent; name: state.symbol; tint: Theme.accent; size: 17 }
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Text {
                objectName: "offerStateTitle"
                text: state.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(13, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
            Text {
                objectName: "offerStateDetail"
                text: state.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
    }
}
