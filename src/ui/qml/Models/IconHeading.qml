import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A card's heading: a symbol on a soft circle beside the title and one explaining line.
RowLayout {
    id: heading
    property string symbol
    property string title
    property string detail
    spacing: 12

    Rectangle {
        implicitWidth: 38
        implicitHeight: 38
        radius: 19
        color: Theme.withOpacity(Theme.accentSoft, 0.64)
        Layout.alignment: Qt.AlignTop
        Symbol {
            anchors.centerIn: parent
            name: heading.symbol
            tint: Theme.accent
            size: 18
        }
    }
    ColumnLayout {
        spacing: 5
        Layout.fillWidth: true
        StateText {
            text: heading.title
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            text: heading.detail
            Layout.fillWidth: true
        }
    }
}
