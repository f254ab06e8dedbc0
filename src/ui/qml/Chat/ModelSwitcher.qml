import QtQuick
import QtQml.Models
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The pill at the head of the chat: which assistant answers and how the local model stands;
// its menu picks among the installed local models and leads to the Models page.
PressButton {
    id: switcher
    required property AppModel appModel
    required property ChatScreenState chat
    readonly property var models: appModel.models.installedSelectableLocalModels
    readonly property bool busy: appModel.isSendingMessage || appModel.isBenchmarkingLocalModel

    objectName: "modelSwitcher"
    Accessible.name: qsTr("Choose the model (now %1)").arg(title.text)
    implicitWidth: Math.min(310, label.implicitWidth + 22)
    implicitHeight: label.implicitHeight + 16
    onClicked: menu.open()

    function isActive(model) {
        return chat.modelInstalled && model.id === appModel.localModelStatus.modelID
    }
    function runtimeSupportKind(model) {
        const s = model.runtimeSupport
        return s && typeof s === "object" ? (s.kind ?? "") : (s ?? "")
    }

    background: Rectangle {
        radius: height / 2
        color: Theme.pillFill
        border.color: Theme.stroke
    }
    contentItem: Item {
        RowLayout {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 11
            anchors.rightMargin: 11
            spacing: 11
            Rectangle {
                implicitWidth: 30
                implicitHeight: 30
                radius: 15
                color: Theme.withOpacity(Theme.accentSoft, switcher.chat.modelReady ? 0.45 : 0.22)
                Symbol {
                    objectName: "modelBadge"
                    anchors.centerIn: parent
                    name: switcher.chat.modelReady ? "sparkles" : "cube.transparent"
                    tint: switcher.chat.modelReady ? Theme.accent : Theme.mutedInk
                    size: 15
                }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    id: title
                    objectName: "modelSwitcherTitle"
                    text: switcher.chat.modelSwitcherTitle
                    textFormat: Text.PlainText
                    font: Theme.rounded(14, Font.DemiBold)
                    color: Theme.ink
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "modelSwitcherSubtitle"
                    text: switcher.chat.modelSwitcherSubtitle
                    textFormat: Text.PlainText
                    font: Theme.rounded(10, Font.Medium)
                    color: Theme.mutedInk
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            Item { Layout.minimumWidth: 6; Layout.fillWidth: true }
            Symbol { name: "chevron.down"; tint: Theme.mutedInk; size: 11 }
        }
    }

    ThemedMenu {
        id: menu
        objectName: "modelSwitcherMenu"
        y: switcher.height + 4
        width: 320
        ThemedMenuItem {
            objectName: "finishReplyNotice"
            visible: switcher.appModel.isSendingMessage
            height: visible ? implicitHeight : 0
            enabled: false
            symbol: "hourglass"
            symbolTint: Theme.mutedInk
            text: qsTr("Finish the current reply before switching models")
        }
        ThemedMenuItem {
            visible: switcher.models.length > 0
            height: visible ? implicitHeight : 0
            enabled: false
            heading: true
            text: qsTr("Installed models")
        }
        Instantiator {
            model: switcher.models
            onObjectAdded: (index, object) => menu.insertItem(2 + index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            delegate: ThemedMenuItem {
                id: row
                required property var modelData
                readonly property bool active: switcher.isActive(modelData)
                objectName: "modelRow." + modelData.id
                enabled: !switcher.busy && !active
                text: modelData.displayName ?? ""
                symbol: active ? "checkmark.circle.fill" : "circle"
                symbolTint: active ? Theme.accent : Theme.tertiary
                caption: ChatRules.modelMenuCaption(active, switcher.chat.matchingPreset,
                                                    switcher.chat.modelReady, switcher.runtimeSupportKind(modelData))
                onTriggered: {
                    switcher.chat.clearComposerFocus()
                    switcher.appModel.models.activate(modelData.id)
                }
            }
        }
        ThemedMenuItem {
            objectName: "openModels"
            visible: switcher.models.length === 0
            height: visible ? implicitHeight : 0
            symbol: "square.stack.3d.up.fill"
            text: qsTr("Open Models")
            onTriggered: switcher.chat.selectTab(AppModel.SignedInTab.models)
        }
        ThemedMenuSeparator {}
        ThemedMenuItem {
            objectName: "manageModels"
            symbol: "slider.horizontal.3"
            symbolTint: Theme.mutedInk
            text: qsTr("Manage Models")
            onTriggered: switcher.chat.selectTab(AppModel.SignedInTab.models)
        }
    }
}
