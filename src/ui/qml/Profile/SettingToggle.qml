import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// One switch of what local replies may use; it shows the published setting and a flip goes to
// the controller, which stores it.
Switch {
    id: toggle
    required property AppModel appModel
    required property string flag
    required property bool on

    objectName: "replyControls.toggle." + flag
    font: Theme.uiBody
    checked: on
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked
    Accessible.onToggleAction: { toggle.toggle(); toggle.toggled() }
    Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }
    Keys.onReturnPressed: { toggle.toggle(); toggle.toggled() }
    contentItem: Text {
        leftPadding: toggle.indicator.width + toggle.spacing
        text: toggle.text
        textFormat: Text.PlainText
        font: toggle.font
        color: Theme.ink
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    onToggled: {
        appModel.chat.setPersonalizationFlag(flag, checked)
        // The switch shows what the controller keeps, not what was clicked.
        checked = Qt.binding(() => toggle.on)
    }
}
