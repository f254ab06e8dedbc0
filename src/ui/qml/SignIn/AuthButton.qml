import QtQuick
import QtQuick.Controls
import Velmora.Ui

// The capsule button of the sign-in and safety screens: a symbol and a title (or a white
// spinner while busy), filled or outlined. Return, Enter and Space press it, and so does a
// screen reader's press action.
PressButton {
    id: button
    property string symbol
    property bool busy: false
    property color textColor: Theme.ink
    property color fillColor: Qt.rgba(1, 1, 1, 0.78)
    property color strokeColor: Theme.stroke
    property font labelFont: Theme.uiSmall
    property color spinnerColor: Theme.white

    // A busy button takes no press from the keyboard or a screen reader.
    function activate() {
        if (enabled && !busy)
            clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    horizontalPadding: 14
    verticalPadding: 10
    // Measured from the label itself, so the width never waits on the row it lays out.
    implicitWidth: (symbol.length > 0 ? glyph.width + 8 : 0) + label.implicitWidth + 2 * horizontalPadding
    implicitHeight: Math.max(label.implicitHeight, glyph.height, 18) + 2 * verticalPadding

    background: Rectangle {
        radius: height / 2
        color: button.fillColor
        border.color: button.strokeColor
        border.width: 1
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                visible: button.busy
                running: button.busy
                palette.dark: button.spinnerColor
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Symbol {
                id: glyph
                visible: !button.busy && button.symbol.length > 0
                name: button.symbol
                tint: button.textColor
                size: button.labelFont.pixelSize + 2
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                visible: !button.busy
                width: Math.min(implicitWidth, button.availableWidth - (glyph.visible ? glyph.width + 8 : 0))
                text: button.text
                textFormat: Text.PlainText
                font: button.labelFont
                color: button.textColor
                elide: Text.ElideRight
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
