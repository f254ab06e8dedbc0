import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The controller's notice of the form ("Code sent to …", an expired code): a warning in ink
// with the exclamation mark, anything else in the accent with the check.
RowLayout {
    id: notice
    required property AppModel appModel
    readonly property bool warning: appModel.account.noticeIsWarning
    readonly property color tone: warning ? Theme.ink : Theme.accent

    objectName: "authNotice"
    visible: (appModel.authStatusMessage ?? "").length > 0
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: noticeText.text

    Symbol {
        objectName: "authNoticeSymbol"
        property string symbolName: SignInRules.noticeSymbol(notice.warning)
        name: symbolName
        tint: notice.tone
        size: 15
        Layout.alignment: Qt.AlignTop
    }
    Text {
        id: noticeText
        objectName: "authNoticeText"
        text: notice.appModel.authStatusMessage ?? ""
        textFormat: Text.PlainText
        font: Theme.uiSmall
        color: notice.tone
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
