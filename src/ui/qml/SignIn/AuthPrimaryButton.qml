import QtQuick
import Velmora.Ui

// The form's main action: white on the brand fill, on gray while it cannot be pressed; a
// spinner stands in for the title while the action runs, and a busy button takes no press.
AuthButton {
    id: button
    property bool isEnabled: true

    enabled: isEnabled && !busy
    textColor: Theme.white
    fillColor: isEnabled ? Theme.brandFill : Qt.rgba(0.56, 0.56, 0.58, 0.42)
    strokeColor: "transparent"
    labelFont: Theme.rounded(Theme.uiBody.pixelSize, Font.DemiBold)
    verticalPadding: 15
}
