import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The sheet that connects an account from the private workspace.
Popup {
    id: sheet
    required property AppModel appModel
    readonly property bool codeInFlight: appModel.isSendingCode === true || appModel.isVerifyingCode === true

    objectName: "connectionSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    // As tall as the form, up to the window less a margin: no scrolling when the window has room.
    height: Math.min(sheetHeader.implicitHeight + 32 + sheetForm.implicitHeight, (parent ? parent.height : 720) - 40)
    modal: true
    padding: 0
    // Escape reaches a popup only while it holds the focus.
    focus: true
    closePolicy: codeInFlight ? Popup.NoAutoClose : Popup.CloseOnEscape
    onClosed: if (appModel.showsVelmoraConnection) close_()

    function follow() {
        if (appModel.showsVelmoraConnection === true)
            open()
        else
            close()
    }
    Component.onCompleted: follow()
    Connections {
        target: sheet.appModel
        function onShowsVelmoraConnectionChanged() { sheet.follow() }
    }

    function close_() {
        appModel.showsVelmoraConnection = false
        appModel.account.resetAuthFlow()
    }

    background: Rectangle {
        color: Theme.backgroundTop
        radius: 14
        border.color: Theme.stroke
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            id: sheetHeader
            Layout.fillWidth: true
            Layout.margins: 16
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Connect Velmora"
                textFormat: Text.PlainText
                font: Theme.rounded(17, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
            PressButton {
                objectName: "connectionSheetClose"
                Accessible.name: "Keep using Private Tolva"
                enabled: !sheet.codeInFlight
                implicitWidth: 32
                implicitHeight: 32
                onClicked: sheet.close_()
                contentItem: Item {
                    Symbol {
                        anchors.centerIn: parent
                        name: "xmark"
                        tint: Theme.ink
                        size: 16
                    }
                }
            }
        }
        AuthView {
            id: sheetForm
            appModel: sheet.appModel
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
