import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// Shown while the controller is still launching.
Item {
    objectName: "launchPlaceholder"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 18
        BrandMark {
            size: 112
            cornerRadius: 28
            shadowColor: Qt.rgba(0, 0, 0, 0.12)
            shadowBlur: 24
            shadowOffsetY: 14
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            spacing: 10
            Layout.alignment: Qt.AlignHCenter
            BusyIndicator {
                running: true
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "launchPlaceholderLabel"
                text: "Opening your private workspace…"
                textFormat: Text.PlainText
                font: Theme.uiBody
                color: Theme.accent
            }
        }
    }
}
