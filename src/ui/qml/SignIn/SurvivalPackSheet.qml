import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// One offline emergency pack as a sheet: header, actions (ask, save as a text file, copy),
// the numbered quick card, the checklist and the footer. Works without account, network or
// model; Escape or "Done" closes it.
Popup {
    id: sheet
    // {title, subtitle, handoffSteps, checklist: [{id, title, detail}], footer, shareText}
    property var pack: ({})
    property bool hasAskAction: false
    property bool canAskTolva: false
    property string message: ""
    signal askTolva()

    objectName: "survivalPackSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.max(540, Math.min(640, (parent ? parent.width : 640) - 40))
    height: Math.max(620, Math.min(760, (parent ? parent.height : 760) - 40))
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onOpened: done.forceActiveFocus()
    onClosed: message = ""

    function saveTo(file) {
        const failure = SignInRules.saveTextFile(file, sheet.pack.shareText)
        sheet.message = failure.length > 0 ? failure : "Saved. Only you can read the file."
    }

    function act(id) {
        if (id === "ask") {
            askTolva()
        } else if (id === "copy") {
            ChatRules.copyText(pack.shareText)
            message = "Copied to the clipboard."
        } else if (id === "save") {
            saveDialog.open()
        }
    }

    background: Rectangle {
        color: Theme.composerSurface
        radius: 14
        border.color: Theme.stroke
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FileChooser {
            id: saveDialog
            objectName: "survivalPackSaveDialog"
            title: "Save the emergency checklist"
            fileMode: FileChooser.SaveFile
            standardFolder: FileChooser.Documents
            nameFilters: ["Text files (*.txt)"]
            defaultSuffix: "txt"
            selectedFile: SignInRules.survivalPackSuggestedFile()
            onAccepted: sheet.saveTo(selectedFile)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.leftMargin: 18
            Text {
                text: "Survival"
                textFormat: Text.PlainText
                font: Theme.rounded(15, Font.Bold)
                color: Theme.ink
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
            }
            PressButton {
                id: done
                objectName: "survivalPackDone"
                text: "Done"
                Accessible.role: Accessible.Button
                Accessible.name: text
                activeFocusOnTab: true
                onClicked: sheet.close()
                implicitWidth: doneLabel.implicitWidth + 12
                implicitHeight: doneLabel.implicitHeight + 8
                contentItem: Text {
                    id: doneLabel
                    text: done.text
                    textFormat: Text.PlainText
                    font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Bold)
                    color: Theme.accent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 6
                    color: "transparent"
                    border.color: "transparent"
                }
            }
        }

        ScrollView {
            id: scroller
            clip: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                width: scroller.availableWidth - 36
                x: 18
                spacing: 16

                Item {
                    implicitHeight: 2
                }
                ColumnLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 8
                        Symbol {
                            name: "cross.case.fill"
                            tint: Theme.ink
                            size: 20
                        }
                        Text {
                            objectName: "survivalPackTitle"
                            text: sheet.pack.title ?? ""
                            textFormat: Text.PlainText
                            font: Theme.sectionTitle
                            color: Theme.ink
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            Layout.fillWidth: true
                        }
                    }
                    Text {
                        text: sheet.pack.subtitle ?? ""
                        textFormat: Text.PlainText
                        font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Normal)
                        color: Theme.mutedInk
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                    }
                }

                Flow {
                    objectName: "survivalPackActions"
                    spacing: 10
                    Layout.fillWidth: true
                    Repeater {
                        model: SignInRules.survivalActions(sheet.hasAskAction)
                        AuthButton {
                            required property var modelData
                            objectName: "survivalPack." + modelData.id
                            text: modelData.title
                            symbol: modelData.symbol
                            enabled: modelData.id !== "ask" || sheet.canAskTolva
                            opacity: enabled ? 1 : 0.5
                            textColor: modelData.primary ? Theme.white : Theme.ink
                            fillColor: modelData.primary ? Theme.brandFill : Qt.rgba(1, 1, 1, 0.86)
                            strokeColor: modelData.primary ? "transparent" : Theme.stroke
                            labelFont: Theme.rounded(12, Font.Bold)
                            onClicked: sheet.act(modelData.id)
                        }
                    }
                }
                Text {
                    objectName: "survivalPackMessage"
                    visible: sheet.message.length > 0
                    text: sheet.message
                    textFormat: Text.PlainText
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                }

                Rectangle {
                    objectName: "survivalQuickCard"
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.9)
                    border.color: Theme.stroke
                    border.width: 1
                    implicitHeight: quick.implicitHeight + 28
                    Layout.fillWidth: true
                    ColumnLayout {
                        id: quick
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 9
                        Text {
                            text: "Quick card"
                            textFormat: Text.PlainText
                            font: Theme.rounded(12, Font.Bold)
                            color: Theme.ink
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Repeater {
                            model: sheet.pack.handoffSteps ?? []
                            RowLayout {
                                id: step
                                required property string modelData
                                required property int index
                                spacing: 8
                                Accessible.role: Accessible.StaticText
                                Accessible.name: (index + 1) + ". " + modelData
                                Layout.fillWidth: true
                                Rectangle {
                                    implicitWidth: 20
                                    implicitHeight: 20
                                    radius: 10
                                    color: Theme.accent
                                    Layout.alignment: Qt.AlignTop
                                    Text {
                                        anchors.centerIn: parent
                                        text: step.index + 1
                                        textFormat: Text.PlainText
                                        font: Theme.rounded(10, Font.Bold)
                                        color: Theme.white
                                    }
                                }
                                Text {
                                    text: step.modelData
                                    textFormat: Text.PlainText
                                    font: Theme.rounded(12, Font.DemiBold)
                                    color: Theme.ink
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    objectName: "survivalChecklist"
                    spacing: 10
                    Layout.fillWidth: true
                    Repeater {
                        model: sheet.pack.checklist ?? []
                        Rectangle {
                            id: checkItem
                            required property var modelData
                            objectName: "survivalChecklist." + modelData.id
                            radius: 18
                            color: Qt.rgba(1, 1, 1, 0.88)
                            border.color: Theme.stroke
                            border.width: 1
                            implicitHeight: itemRow.implicitHeight + 28
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.title + ". " + modelData.detail
                            Layout.fillWidth: true
                            RowLayout {
                                id: itemRow
                                anchors.fill: parent
                                anchors.margins: 14
                                spacing: 12
                                Rectangle {
                                    implicitWidth: 28
                                    implicitHeight: 28
                                    radius: 14
                                    color: Theme.withOpacity(Theme.accentSoft, 0.7)
                                    Layout.alignment: Qt.AlignTop
                                    Symbol {
                                        anchors.centerIn: parent
                                        name: "checkmark.shield.fill"
                                        tint: Theme.accent
                                        size: 14
                                    }
                                }
                                ColumnLayout {
                                    spacing: 5
                                    Layout.fillWidth: true
                                    Text {
                                        text: checkItem.modelData.title
                                        textFormat: Text.PlainText
                                        font: Theme.rounded(13, Font.Bold)
                                        color: Theme.ink
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                    Text {
                                        text: checkItem.modelData.detail
                                        textFormat: Text.PlainText
                                        font.family: Theme.defaultFamily
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        color: Theme.mutedInk
                                        lineHeight: 1.15
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.86)
                    border.color: Theme.stroke
                    border.width: 1
                    implicitHeight: footer.implicitHeight + 28
                    Layout.fillWidth: true
                    Text {
                        id: footer
                        objectName: "survivalPackFooter"
                        anchors.fill: parent
                        anchors.margins: 14
                        text: sheet.pack.footer ?? ""
                        textFormat: Text.PlainText
                        font: Theme.uiSmall
                        color: Theme.mutedInk
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Item {
                    implicitHeight: 12
                }
            }
        }
    }
}
