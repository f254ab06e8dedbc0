import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One row of the application's menu: an optional symbol in a column every row keeps, the title,
// an optional caption under it and the keyboard shortcut of its action written beside it, as a
// Linux desktop's menus show them. A screen reader hears the title without its mnemonic's "&".
MenuItem {
    id: row
    property string symbol
    property color symbolTint: Theme.accent
    property color textColor: Theme.ink
    property string caption
    property bool heading: false
    readonly property string title: text.replace("&", "")
    readonly property string shortcutText: action !== null && action.shortcut !== undefined
                                           ? String(action.shortcut) : ""

    Accessible.role: Accessible.MenuItem
    Accessible.name: caption.length > 0 ? title + ", " + caption : title
    Accessible.description: shortcutText
    Accessible.onPressAction: {
        if (!row.enabled)
            return
        if (row.action !== null)
            row.action.trigger()
        else
            row.triggered()
        if (row.menu !== null)
            row.menu.dismiss()
    }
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
                text: row.title
                textFormat: Text.PlainText
                font: row.heading ? Theme.rounded(11, Font.Bold) : Theme.rounded(14, Font.DemiBold)
                color: row.heading ? Theme.mutedInk : row.textColor
                opacity: row.enabled || row.heading ? 1 : 0.5
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                Layout.fillWidth: true
            }
            Text {
                objectName: "menuItemCaption"
                visible: row.caption.length > 0
                text: row.caption
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.Medium)
                color: Theme.mutedInk
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Text {
            objectName: "shortcutText"
            visible: row.shortcutText.length > 0
            text: row.shortcutText
            textFormat: Text.PlainText
            font: Theme.rounded(12, Font.Medium)
            color: Theme.mutedInk
            Layout.leftMargin: 14
        }
    }
    background: Rectangle {
        implicitWidth: 220
        radius: 10
        color: row.highlighted && row.enabled ? Theme.withOpacity(Theme.accentSoft, 0.3) : "transparent"
    }
}
