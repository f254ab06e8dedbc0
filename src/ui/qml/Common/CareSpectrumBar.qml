import QtQuick
import Velmora.Ui

// A rectangle filled with the care spectrum, leading to trailing.
Rectangle {
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: Theme.accent }
        GradientStop { position: 0.76; color: Theme.accent }
        GradientStop { position: 0.91; color: Theme.clay }
        GradientStop { position: 1.0; color: Theme.mint }
    }
}
