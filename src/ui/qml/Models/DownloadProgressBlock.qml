import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A running download: its bar, "Downloading NN%" and what has arrived, how fast and how long.
ColumnLayout {
    id: block
    property var transfer: ({})
    spacing: 8

    ProgressBar {
        objectName: block.objectName + ".bar"
        from: 0
        to: 1
        value: block.transfer.progress ?? 0
        Layout.fillWidth: true
        Accessible.role: Accessible.ProgressBar
        Accessible.name: ModelsPageRules.downloadingText(value)
        background: Rectangle { implicitHeight: 6; radius: 3; color: Theme.withOpacity(Theme.accent, 0.16) }
        contentItem: Item {
            implicitHeight: 6
            Rectangle {
                width: parent.width * (block.transfer.progress ?? 0)
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
    }
    StateText {
        objectName: block.objectName + ".percent"
        text: ModelsPageRules.downloadingText(block.transfer.progress ?? 0)
        font: Theme.rounded(12, Font.Bold)
        color: Theme.accent
        Layout.fillWidth: true
    }
    StateText {
        objectName: block.objectName + ".detail"
        visible: text.length > 0
        text: ModelsPageRules.progressDetail(block.transfer)
        Layout.fillWidth: true
    }
}
