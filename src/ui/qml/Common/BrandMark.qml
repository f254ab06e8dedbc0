import QtQuick
import Velmora.Ui

// The brand mark image, clipped to a rounded square with a soft shadow.
Item {
    id: mark
    property real size: 78
    property real cornerRadius: 22
    property color shadowColor: Theme.shadow
    property real shadowBlur: 18
    property real shadowOffsetY: 10

    width: size
    height: size

    SoftShadow {
        anchors.fill: parent
        radius: mark.cornerRadius
        color: mark.shadowColor
        blur: mark.shadowBlur
        offsetY: mark.shadowOffsetY
    }
    Image {
        anchors.fill: parent
        source: "qrc:/Velmora/Ui/assets/TolvaBrandMark.svg"
        sourceSize.width: mark.size * 2
        sourceSize.height: mark.size * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
