import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The people screen's foot: what stays private and that no score is kept.
Rectangle {
    id: footer
    objectName: "privacyFooter"
    implicitHeight: row.implicitHeight + 34
    radius: 20
    color: Theme.withOpacity(Theme.accentSoft, 0.24)
    border.color: Theme.withOpacity(Theme.accent, 0.16)

    RowLayout {
        id: row
        x: 17
        y: 17
        width: footer.width - 34
        spacing: 14
        Rectangle {
            implicitWidth: 42
            implicitHeight: 42
            radius: 21
            color: Theme.withOpacity(Theme.accentSoft, 0.44)
            Symbol { anchors.centerIn: parent; name: "lock.shield.fill"; tint: Theme.accent; size: 20 }
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                text: "A map you control"
                textFormat: Text.PlainText
                font: Theme.rounded(13, Font.Bold)
                color: Theme.ink
            }
            StateText {
                Layout.fillWidth: true
                text: LinuxWording.text("Private local sources stay on this Mac and use local models. Tolva links identities only when you confirm them, and every saved inference can be corrected or forgotten.")
                font: Theme.rounded(11, Font.Medium)
            }
        }
        Rectangle {
            implicitWidth: badge.implicitWidth + 20
            implicitHeight: badge.implicitHeight + 14
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.78)
            border.color: Theme.withOpacity(Theme.accent, 0.2)
            Text {
                id: badge
                anchors.centerIn: parent
                text: "NO SECRET SOCIAL SCORE"
                textFormat: Text.PlainText
                font: Theme.rounded(9, Font.Black)
                color: Theme.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
