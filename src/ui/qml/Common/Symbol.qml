import QtQuick
import Velmora.Ui

// One icon of the symbol table, drawn in a single colour.
Image {
    id: symbol
    property string name
    property color tint: Theme.ink
    property real size: 14

    width: size
    height: size
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? "image://symbol/" + name + "/" + tint.toString().substring(1) : ""
    Accessible.ignored: true
}
