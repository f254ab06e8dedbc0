import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One row of the model switcher's menu. Every row keeps the symbol column, so titles line up
// whether or not a row has a symbol.
MenuItem {
    id: row
    property string symbol
    property color symbolTint: Theme.accent
    property string caption
    property bool heading: false

    Accessible.role: Accessible.MenuItem
    Accessible.name: caption.length > 0 ? text + ", " + caption : text
    Accessible.onPressAction: if (row.enabled) row.triggered()
    leftPadding: 14
    rightPadding: 14
    topPadding: heading ? 8 : 7
    bottomPadding: heading ? 4 : 7

    contentItem: RowLayout {
        spacing: 10
        Item {
            implicitWidth: 15
            implicitHeight: 15
            Layout.alignment: Qt.AlignVCenter
            Symbol {
                anchors.centerIn: parent
                visible: row.symbol.length > 0
                name: row.symbol
                tint: row.symbolTint
                size: 15
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: row.text
                textFormat: Text.PlainText
                font: row.heading ? Theme.rounded(11, Font.Bold) : Theme.rounded(14, Font.DemiBold)
                color: row.heading ? Theme.mutedInk : Theme.ink
                opacity: row.enabled || row.heading ? 1 : 0.7
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                Layout.fillWidth: true
            }
            Text {
                objectName: "modelRowCaption"
                visible: row.caption.length > 0
                text: row.caption
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
    background: Rectangle {
        implicitWidth: 300
        radius: 10
        color: row.highlighted && row.enabled ? Theme.withOpacity(Theme.accentSoft, 0.3) : "transparent"
    }
}
