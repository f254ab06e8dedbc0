import QtQuick
import QtQuick.Controls
import Velmora.Ui

// A multi-line prompt box of the image studio.
TextArea {
    id: field
    property int minimumLines: 3
    property int maximumLines: 6
    readonly property real lineHeight: fontMetrics.lineSpacing

    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font: Theme.rounded(13, Font.DemiBold)
    color: Theme.ink
    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    implicitHeight: Math.min(Math.max(contentHeight, minimumLines * lineHeight), maximumLines * lineHeight) + topPadding + bottomPadding
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    KeyNavigation.priority: KeyNavigation.BeforeItem
    Keys.onTabPressed: nextItemInFocusChain().forceActiveFocus(Qt.TabFocusReason)
    background: Rectangle {
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.82)
        border.color: field.activeFocus ? Theme.accent : Theme.stroke
        border.width: 1
    }
    FontMetrics {
        id: fontMetrics
        font: field.font
    }
}
