import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One retrievable text unit of the vault: title, source, subtitle and preview.
Rectangle {
    id: card
    required property var document  // {id, title, sourceTitle, subtitle, preview}

    objectName: "vault.document." + document.id
    implicitHeight: column.implicitHeight + 28
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.76)
    border.color: Theme.stroke
    border.width: 1

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 6
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: card.document.title
            textFormat: Text.PlainText
            font: Theme.rounded(13, Font.Bold)
            color: Theme.ink
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Rectangle {
            radius: height / 2
            color: Theme.withOpacity(Theme.accentSoft, 0.55)
            implicitWidth: Math.min(sourceLabel.implicitWidth, column.width - 16) + 16
            implicitHeight: sourceLabel.implicitHeight + 8
            Text {
                id: sourceLabel
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                x: 8
                y: 4
                width: parent.width - 16
                text: card.document.sourceTitle
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: Theme.accent
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
        }
        Text {
            visible: text.length > 0
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: card.document.subtitle ?? ""
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.DemiBold)
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: card.document.preview
            textFormat: Text.PlainText
            font: Theme.uiSmall
            color: Theme.mutedInk
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
