import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// Which file the companion reads: the Messages database copied from a Mac, at this path; or,
// while no file is there, where it would be read and how to get one. Under a failed connect it
// only names the file tried: the error above already says what to do.
ColumnLayout {
    id: line
    property string path
    property bool found: true
    property bool tried: false
    spacing: 2
    Layout.fillWidth: true
    CardText {
        objectName: "databasePathLabel"
        text: line.tried ? (line.found ? "Velmora Local tried this file:" : "Velmora Local found no file at:")
                         : line.found ? "Velmora Local reads this Messages database:"
                                      : "No Messages database is here yet. Choose a copy of chat.db from a Mac, or put it at:"
        size: 10
        weight: Font.DemiBold
    }
    CardText {
        objectName: "databasePath"
        text: line.path
        size: 10
        tint: Theme.ink
        wrapMode: Text.WrapAnywhere
    }
}
