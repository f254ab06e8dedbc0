import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A hairline between groups of the application's menu.
MenuSeparator {
    leftPadding: 14
    rightPadding: 14
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: Theme.stroke
    }
}
