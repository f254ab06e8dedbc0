import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// How the active model runs here: presets, performance mode, context, reply cap, creativity and,
// behind a disclosure, the raw sampler values. Every change goes to the controller, which fits it.
FrostedCard {
    id: card
    required property AppModel appModel
    property bool showsAdvanced: false
    readonly property var settings: appModel.localRuntimeSettings
    readonly property var limits: appModel.models.runtimeLimits

    objectName: "models.runtime"
    implicitHeight: column.implicitHeight + padding * 2

    function range(name, index) {
        const r = card.limits[name]
        return r ? Number(r[index]) : 0
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 14
        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                StateText {
                    text: "Runtime tuning"
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "models.runtime.summary"
                    text: card.appModel.models.localRuntimeSettingsSummary
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.accent
                    Layout.fillWidth: true
                }
            }
            TextActionButton {
                objectName: "models.runtime.recommended"
                text: "Recommended"
                onClicked: card.appModel.models.applyPreset(card.appModel.models.recommendedRuntimePreset)
            }
        }
        StateText {
            text: "Preset first, then context and reply size."
            Layout.fillWidth: true
        }
        TwoLineBlock {
            objectName: "models.runtime.limits"
            headline: card.appModel.models.runtimeGuardrailSummary
            detail: card.appModel.models.runtimeGuardrailDetail
            Layout.fillWidth: true
        }
        Flow {
            spacing: 10
            Layout.fillWidth: true
            Repeater {
                model: ModelsPageRules.presetChips()
                PressButton {
                    id: chip
                    required property var modelData
                    readonly property bool isActive: modelData.id === card.appModel.models.matchingRuntimePreset
                    readonly property bool isRecommended: modelData.id === card.appModel.models.recommendedRuntimePreset
                    objectName: "models.runtime.preset." + modelData.id
                    width: 198
                    focusPolicy: Qt.StrongFocus
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 10
                    bottomPadding: 10
                    implicitHeight: chipColumn.implicitHeight + topPadding + bottomPadding
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title + (isRecommended ? ", recommended" : "")
                    reportsChoice: true
                    choiceActive: isActive
                    onClicked: card.appModel.models.applyPreset(modelData.id)
                    background: Rectangle {
                        radius: 18
                        color: chip.isActive ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.78)
                        border.color: Theme.stroke
                        border.width: 1
                    }
                    contentItem: ColumnLayout {
                        id: chipColumn
                        spacing: 4
                        RowLayout {
                            spacing: 6
                            Text {
                                text: chip.modelData.title
                                textFormat: Text.PlainText
                                font: Theme.rounded(12, Font.Bold)
                                color: chip.isActive ? Theme.white : Theme.ink
                            }
                            Text {
                                objectName: chip.objectName + ".rec"
                                visible: chip.isRecommended
                                text: "REC"
                                font: Theme.rounded(9, Font.Bold)
                                color: chip.isActive ? Qt.rgba(1, 1, 1, 0.9) : Theme.accent
                            }
                        }
                        Text {
                            text: chip.modelData.description
                            textFormat: Text.PlainText
                            font: Theme.rounded(10, Font.Medium)
                            color: chip.isActive ? Qt.rgba(1, 1, 1, 0.88) : Theme.mutedInk
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                StateText {
                    text: "Performance mode"
                    font: Theme.uiSmall
                    color: Theme.ink
                    Layout.fillWidth: true
                }
                StateText {
                    objectName: "models.runtime.backend"
                    text: ModelsPageRules.backendLabel(card.settings.backendPreference ?? "automatic")
                    font: Theme.rounded(12, Font.Bold)
                    color: Theme.accent
                    Layout.fillWidth: true
                }
            }
            Row {
                spacing: 0
                Repeater {
                    model: ModelsPageRules.backendModes(card.limits.backendPreferences ?? [])
                    PressButton {
                        id: segment
                        required property var modelData
                        required property int index
                        readonly property bool selected: modelData.id === (card.settings.backendPreference ?? "automatic")
                        objectName: "models.runtime.backend." + modelData.id
                        focusPolicy: Qt.StrongFocus
                        padding: 8
                        leftPadding: 16
                        rightPadding: 16
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.label
                        reportsChoice: true
                        choiceActive: selected
                        onClicked: card.appModel.models.setBackendPreference(modelData.id)
                        background: Rectangle {
                            radius: 10
                            color: segment.selected ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.78)
                            border.color: Theme.stroke
                        }
                        contentItem: Text {
                            text: segment.modelData.label
                            font: Theme.uiSmall
                            color: segment.selected ? Theme.white : Theme.ink
                        }
                    }
                }
            }
            StateText {
                objectName: "models.runtime.backendHelp"
                text: ModelsPageRules.backendHelp(card.settings.backendPreference ?? "automatic")
                Layout.fillWidth: true
            }
        }
        RuntimeSliderRow {
            objectName: "models.runtime.context"
            title: "Context length"
            valueText: ModelsPageRules.tokensText(card.settings.contextWindowTokens ?? 0)
            value: card.settings.contextWindowTokens ?? 0
            from: card.range("contextWindowRange", 0)
            to: card.range("contextWindowRange", 1)
            stepSize: 256
            Layout.fillWidth: true
            onMoved: newValue => card.appModel.models.setRuntimeValue("contextWindowTokens", newValue)
        }
        StateText {
            objectName: "models.runtime.contextHelp"
            text: ModelsPageRules.contextHelperText(card.settings.contextWindowTokens ?? 0, card.range("contextWindowRange", 1))
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        RuntimeSliderRow {
            objectName: "models.runtime.replyCap"
            title: "Reply cap"
            valueText: ModelsPageRules.tokensText(card.settings.maxOutputTokens ?? 0)
            value: card.settings.maxOutputTokens ?? 0
            from: card.range("maxOutputRange", 0)
            to: card.range("maxOutputRange", 1)
            stepSize: 64
            Layout.fillWidth: true
            onMoved: newValue => card.appModel.models.setRuntimeValue("maxOutputTokens", newValue)
        }
        StateText {
            objectName: "models.runtime.replyCapHelp"
            text: ModelsPageRules.replyCapHelperText(card.settings.maxOutputTokens ?? 0, card.range("maxOutputRange", 1))
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        RuntimeSliderRow {
            objectName: "models.runtime.creativity"
            readonly property real creativity: ModelsPageRules.creativity(card.settings.temperature ?? 0)
            title: "Creativity"
            valueText: ModelsPageRules.creativityLabel(creativity)
            value: creativity
            from: 0
            to: 1
            stepSize: 0.05
            Layout.fillWidth: true
            onMoved: newValue => card.appModel.models.setCreativity(newValue)
        }
        StateText {
            text: "Lower is tighter. Higher is looser."
            Layout.fillWidth: true
        }
        DisclosureGroup {
            objectName: "models.runtime.advanced"
            title: "Advanced controls"
            expanded: card.showsAdvanced
            contentTopPadding: 8
            onToggled: expanded => card.showsAdvanced = expanded
            Layout.fillWidth: true
            label: Component {
                ColumnLayout {
                    spacing: 4
                    StateText {
                        text: "Advanced controls"
                        font: Theme.uiSmall
                        color: Theme.ink
                        Layout.fillWidth: true
                    }
                    StateText {
                        text: "Temperature, sampler, CPU chunk"
                        maximumLineCount: 2
                        Layout.fillWidth: true
                    }
                }
            }
            RuntimeSliderRow {
                objectName: "models.runtime.temperature"
                title: "Temperature"
                valueText: ModelsPageRules.decimalText(card.settings.temperature ?? 0)
                value: card.settings.temperature ?? 0
                from: card.range("temperatureRange", 0)
                to: card.range("temperatureRange", 1)
                stepSize: 0.05
                Layout.fillWidth: true
                onMoved: newValue => card.appModel.models.setRuntimeValue("temperature", newValue)
            }
            RuntimeSliderRow {
                objectName: "models.runtime.topK"
                title: "Top-k"
                valueText: String(card.settings.topK ?? 0)
                value: card.settings.topK ?? 0
                from: card.range("topKRange", 0)
                to: card.range("topKRange", 1)
                stepSize: 1
                Layout.fillWidth: true
                onMoved: newValue => card.appModel.models.setRuntimeValue("topK", newValue)
            }
            RuntimeSliderRow {
                objectName: "models.runtime.topP"
                title: "Top-p"
                valueText: ModelsPageRules.decimalText(card.settings.topP ?? 0)
                value: card.settings.topP ?? 0
                from: card.range("topPRange", 0)
                to: card.range("topPRange", 1)
                stepSize: 0.01
                Layout.fillWidth: true
                onMoved: newValue => card.appModel.models.setRuntimeValue("topP", newValue)
            }
            RuntimeSliderRow {
                objectName: "models.runtime.prefill"
                title: "CPU stability chunk"
                valueText: String(card.settings.cpuPrefillChunkSize ?? 0)
                value: card.settings.cpuPrefillChunkSize ?? 0
                from: card.range("cpuPrefillChunkRange", 0)
                to: card.range("cpuPrefillChunkRange", 1)
                stepSize: 64
                Layout.fillWidth: true
                onMoved: newValue => card.appModel.models.setRuntimeValue("cpuPrefillChunkSize", newValue)
            }
            StateText {
                text: LinuxWording.text("These are the raw LiteRT-LM knobs. Only touch them if you already know why you want to.")
                font: Theme.uiSmall
                Layout.fillWidth: true
            }
        }
        StateText {
            objectName: "models.runtime.advice"
            text: card.appModel.models.runtimeTuningAdvice
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
