import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Which file the companion reads: the Messages database copied from a Mac, at this path.
ColumnLayout {
    property string path
    spacing: 2
    Layout.fillWidth: true
    CardText { text: "Velmora Local reads this Messages database:"; size: 10; weight: Font.DemiBold }
    CardText {
        objectName: "databasePath"
        text: parent.path
        size: 10
        tint: Theme.ink
        wrapMode: Text.WrapAnywhere
    }
}
