import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// A bold accent line over a muted line of at most two lines.
ColumnLayout {
    id: block
    property string headline
    property string detail
    spacing: 4

    StateText {
        objectName: block.objectName + ".headline"
        text: block.headline
        font: Theme.rounded(12, Font.Bold)
        color: Theme.accent
        Layout.fillWidth: true
    }
    StateText {
        objectName: block.objectName + ".detail"
        text: block.detail
        maximumLineCount: 2
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
}
