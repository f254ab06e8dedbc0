import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A short accent title over its detail, as the resident and memory policy cards list facts.
ColumnLayout {
    id: row
    property string title
    property string detail

    spacing: 4
    StateText {
        text: row.title
        font: Theme.uiSmall
        color: Theme.accent
        Layout.fillWidth: true
    }
    StateText {
        text: row.detail
        font: Theme.uiSmall
        Layout.fillWidth: true
    }
}
