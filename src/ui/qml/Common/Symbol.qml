import QtQuick
import Velmora.Ui

// One icon of the symbol table, drawn in a single colour at the given size. An Item around the
// image: layouts size by the implicit size, which an Image would take from its doubled source.
Item {
    id: symbol
    property string name
    property color tint: Theme.ink
    property real size: 14

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        sourceSize.width: Math.ceil(symbol.size * 2)
        sourceSize.height: Math.ceil(symbol.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: symbol.name.length > 0 ? "image://symbol/" + symbol.name + "/" + symbol.tint.toString().substring(1) : ""
    }
}
