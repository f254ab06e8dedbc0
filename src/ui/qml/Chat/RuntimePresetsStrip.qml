import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The four runtime presets of the active model as chips; the one the settings match is marked.
SurfaceCard {
    id: strip
    required property AppModel appModel
    required property ChatScreenState chat

    objectName: "runtimePresetsStrip"
    spacing: 10

    FlowLayout {
        horizontalSpacing: 8
        verticalSpacing: 8
        Layout.fillWidth: true
        Repeater {
            model: ChatRules.presetChipOrder()
            CapsuleButton {
                required property string modelData
                readonly property bool selected: strip.chat.matchingPreset === modelData
                objectName: "preset." + modelData
                text: ChatRules.presetTitle(modelData)
                // A screen reader tells the chosen preset by its checked state; a press applies
                // the preset and never toggles it (so not the button's own `checked`).
                reportsChoice: true
                choiceActive: selected
                labelFont: Theme.rounded(11, Font.Bold)
                textColor: selected ? "white" : Theme.ink
                fillColor: selected ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.78)
                strokeColor: selected ? "transparent" : Theme.stroke
                horizontalPadding: 12
                verticalPadding: 9
                maximumLineCount: 2
                // A preset applied during the reply check would be recorded as checked.
                enabled: !strip.appModel.isBenchmarkingLocalModel
                onClicked: strip.appModel.models.applyPreset(modelData)
            }
        }
    }
    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        objectName: "runtimePresetSupportText"
        text: strip.appModel.models.runtimePresetSupportText
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Qt.font({ family: Theme.defaultFamily, pixelSize: 11, weight: Font.Medium })
        color: Theme.mutedInk
        Layout.fillWidth: true
    }
}
