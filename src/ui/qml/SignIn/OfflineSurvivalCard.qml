import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// "Emergency basics" on the signed-out screen: the whole card is one button that opens the
// offline checklist. It needs no account, network or model.
PressButton {
    id: card
    text: "Emergency basics"
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: detail.text
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 16
    implicitHeight: row.implicitHeight + 32

    background: Rectangle {
        radius: 22
        color: card.hovered ? Qt.rgba(1, 1, 1, 0.94) : Qt.rgba(1, 1, 1, 0.84)
        border.color: Theme.stroke
        border.width: 1
    }
    contentItem: RowLayout {
        id: row
        spacing: 12
        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: 19
            color: Theme.withOpacity(Theme.accentSoft, 0.72)
            Symbol {
                anchors.centerIn: parent
                name: "cross.case.fill"
                tint: Theme.accent
                size: 20
            }
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Text {
                text: "Emergency basics"
                textFormat: Text.PlainText
                font: Theme.rounded(Theme.uiBody.pixelSize, Font.Bold)
                color: Theme.ink
                Layout.fillWidth: true
            }
            Text {
                id: detail
                text: "Copyable offline checklist. No account or model required."
                textFormat: Text.PlainText
                font: Theme.rounded(Theme.uiSmall.pixelSize, Font.Normal)
                color: Theme.mutedInk
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Symbol {
            name: "chevron.right"
            tint: Theme.mutedInk
            size: 13
        }
    }
}
