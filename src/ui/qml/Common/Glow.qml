import QtQuick
import Velmora.Ui

// A blurred disc: a radial fade from the colour at the centre to nothing at the edge.
RadialGlow {
    property real diameter: 200
    property real blur: 30

    color: Theme.accentSoft
    width: diameter + blur * 2
    height: diameter + blur * 2
    centreX: width / 2
    centreY: height / 2
    solidRadius: diameter * 0.36
    fadeRadius: width / 2
}
