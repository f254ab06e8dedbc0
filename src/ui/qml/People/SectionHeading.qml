import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A dossier section's three-line heading: eyebrow, title, detail.
ColumnLayout {
    id: heading
    property string eyebrow
    property string title
    property string detail

    spacing: 4
    Text {
        text: heading.eyebrow
        textFormat: Text.PlainText
        font.family: Theme.roundedFamily
        font.pixelSize: 9
        font.weight: Font.Black
        font.letterSpacing: 1.1
        color: Theme.accent
    }
    Text {
        objectName: "sectionHeadingTitle"
        Layout.fillWidth: true
        text: heading.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.sectionTitle
        color: Theme.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    StateText {
        Layout.fillWidth: true
        text: heading.detail
        font: Theme.rounded(11, Font.Medium)
    }
}
