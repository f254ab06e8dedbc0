import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui

// A group with a clickable label that shows or hides its content.
ColumnLayout {
    id: group
    property string title
    property bool expanded: false
    property font titleFont: Theme.uiSmall
    property color titleColor: Theme.ink
    property Component label: null
    property real contentTopPadding: 12
    default property alias content: body.data
    // Made only when first opened, for heavy groups: the page's first frame does not pay for them.
    property Component lazyContent: null
    signal toggled(bool expanded)
    spacing: 0

    PressButton {
        id: toggle
        objectName: group.objectName + ".toggle"
        focusPolicy: Qt.StrongFocus
        Layout.fillWidth: true
        implicitHeight: header.implicitHeight + 4
        Accessible.role: Accessible.Button
        Accessible.name: group.title
        onClicked: group.toggled(!group.expanded)
        contentItem: RowLayout {
            id: header
            spacing: 8
            Symbol {
                name: group.expanded ? "chevron.down" : "chevron.right"
                tint: Theme.accent
                size: 11
            }
            Loader {
                active: group.label !== null
                visible: active
                sourceComponent: group.label
                Layout.fillWidth: true
            }
            Text {
                visible: group.label === null
                text: group.title
                textFormat: Text.PlainText
                font.family: group.titleFont.family
                font.pixelSize: group.titleFont.pixelSize
                font.weight: group.titleFont.weight
                color: group.titleColor
                Layout.fillWidth: true
            }
        }
    }
    ColumnLayout {
        id: body
        visible: group.expanded && group.lazyContent === null
        spacing: 16
        Layout.fillWidth: true
        Layout.topMargin: group.contentTopPadding
    }
    Loader {
        id: lazyBody
        property bool opened: false
        active: group.lazyContent !== null && (opened || group.expanded)
        visible: group.expanded && active
        sourceComponent: group.lazyContent
        Layout.fillWidth: true
        Layout.topMargin: group.contentTopPadding
        Connections {
            target: group
            function onExpandedChanged() { if (group.expanded) lazyBody.opened = true }
        }
    }
}
