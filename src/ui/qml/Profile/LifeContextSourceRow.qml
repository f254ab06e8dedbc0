import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One life-context source: its icon, title and status, what it keeps (or the stored summary),
// the reason or repair hint, and the one action that fits its state.
Rectangle {
    id: row
    required property AppModel appModel
    required property var source
    readonly property string sourceId: source.id
    readonly property bool connected: source.connected

    objectName: "profile.lifeContext.row." + sourceId
    implicitHeight: content.implicitHeight + 26
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.7)
    border.color: connected ? Theme.withOpacity(Theme.accent, 0.24) : Theme.stroke
    border.width: 1

    FileChooser {
        id: fileChooser
        objectName: row.objectName + ".chooser"
        title: row.source.mainLabel
        fileMode: FileChooser.OpenFiles
        nameFilters: [row.source.fileFilter ?? ""]
        onAccepted: row.appModel.lifeContext.connectChosenFiles(row.sourceId, selectedFiles)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 13
        spacing: 13

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.alignment: Qt.AlignTop
            radius: 13
            color: row.connected ? Theme.brandFill : Theme.withOpacity(Theme.accentSoft, 0.55)
            Symbol {
                anchors.centerIn: parent
                name: row.source.symbol
                size: 17
                tint: row.connected ? Theme.white : Theme.accent
            }
        }

        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Flow {
                spacing: 8
                Layout.fillWidth: true
                StateText {
                    objectName: row.objectName + ".title"
                    text: row.source.title
                    font: Theme.rounded(16, Font.Bold)
                    color: Theme.ink
                    wrapMode: Text.NoWrap
                }
                Rectangle {
                    implicitWidth: status.implicitWidth + 16
                    implicitHeight: status.implicitHeight + 10
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.78)
                    border.color: Theme.stroke
                    border.width: 1
                    StateText {
                        id: status
                        objectName: row.objectName + ".status"
                        anchors.centerIn: parent
                        text: row.source.statusLabel
                        wrapMode: Text.NoWrap
                        font: Theme.rounded(9, Font.Bold)
                        color: row.connected ? Theme.accent : Theme.mutedInk
                    }
                }
            }
            StateText {
                objectName: row.objectName + ".description"
                text: row.source.description
                font: Theme.uiSmall
                Layout.fillWidth: true
            }
            StateText {
                objectName: row.objectName + ".reason"
                visible: row.source.reason.length > 0
                text: row.source.reason
                font: Theme.uiSmall
                Layout.fillWidth: true
            }
            StateText {
                objectName: row.objectName + ".hint"
                visible: row.source.hint.length > 0
                text: row.source.hint
                font: Theme.rounded(10, Font.Medium)
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            spacing: 7
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 10

            PressButton {
                id: mainButton
                objectName: row.objectName + ".main"
                text: row.source.mainLabel
                enabled: row.source.mainEnabled
                // Seven rows each have one: the name says which source it acts on, and a button
                // that cannot act says why.
                Accessible.name: row.source.mainLabel + " " + row.source.title
                Accessible.description: enabled ? "" : row.source.reason
                Layout.alignment: Qt.AlignRight
                onClicked: {
                    if (row.source.mainAction === "choose")
                        fileChooser.open()
                    else if (row.source.mainAction === "refresh")
                        row.appModel.lifeContext.refreshSource(row.sourceId)
                    else if (row.source.mainAction === "settings")
                        row.appModel.lifeContext.openSystemSettings(row.sourceId)
                    else
                        row.appModel.lifeContext.connectSource(row.sourceId)
                }
                opacity: enabled ? 1 : 0.55
                contentItem: RowLayout {
                    spacing: 7
                    BusyIndicator {
                        visible: row.source.busy
                        running: visible
                        Layout.preferredWidth: 12
                        Layout.preferredHeight: 12
                    }
                    Symbol {
                        visible: !row.source.busy
                        name: row.source.mainSymbol
                        size: 10
                        tint: row.connected ? Theme.ink : Theme.white
                    }
                    Text {
                        text: mainButton.text
                        textFormat: Text.PlainText
                        font: Theme.rounded(10, Font.Bold)
                        color: row.connected ? Theme.ink : Theme.white
                    }
                }
                leftPadding: 11
                rightPadding: 11
                topPadding: 8
                bottomPadding: 8
                background: Rectangle {
                    radius: height / 2
                    color: row.connected ? Qt.rgba(1, 1, 1, 0.82) : Theme.brandFill
                    border.color: Theme.stroke
                    border.width: 1
                }
            }

            PressButton {
                id: forgetButton
                objectName: row.objectName + ".disconnect"
                visible: row.source.showsDisconnect
                enabled: row.source.disconnectEnabled
                text: "Disconnect & forget"
                Layout.alignment: Qt.AlignRight
                onClicked: row.appModel.lifeContext.disconnectSource(row.sourceId)
                opacity: enabled ? 1 : 0.55
                contentItem: Text {
                    text: forgetButton.text
                    textFormat: Text.PlainText
                    font: Theme.rounded(9, Font.DemiBold)
                    color: Qt.rgba(0.76, 0.16, 0.3, 1)
                }
                background: Item {}
            }
        }
    }
}
