import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The thread memory of the active private conversation: a carried recap or a forget point.
SurfaceCard {
    id: mirror
    required property AppModel appModel
    property var memory: ({})

    objectName: "memoryMirror"
    horizontalPadding: 12
    verticalPadding: 11
    spacing: 9

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Symbol { name: mirror.memory.systemImageName ?? ""; tint: Theme.accent; size: 14 }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                objectName: "memoryTitle"
                text: mirror.memory.title ?? ""
                textFormat: Text.PlainText
                font: Theme.rounded(12, Font.Bold)
                color: Theme.ink
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: mirror.memory.detail ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(10, Font.DemiBold)
                color: Theme.mutedInk
                Layout.fillWidth: true
            }
        }
    }
    CapsuleButton {
        objectName: "forgetThreadMemory"
        visible: mirror.memory.allowsForget === true
        enabled: !mirror.appModel.isSendingMessage
        text: qsTr("Forget thread memory")
        labelFont: Theme.rounded(10, Font.Bold)
        textColor: Theme.accent
        fillColor: Qt.rgba(1, 1, 1, 0.82)
        verticalPadding: 7
        maximumLineCount: 2
        onClicked: mirror.appModel.chat.clearActiveLocalThreadMemory()
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "memoryPreview"
        visible: (mirror.memory.preview ?? "").length > 0
        text: mirror.memory.preview ?? ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.Medium })
        color: Theme.mutedInk
        Layout.fillWidth: true
    }
}
