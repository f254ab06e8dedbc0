import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Recaps" built from the account's data, one row each; shown only when there are some.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var recaps: SelfMapRules.recapRows(appModel.personalization)

    objectName: "profile.recaps"
    visible: recaps.length > 0
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        StateText {
            Accessible.role: Accessible.Heading
            text: qsTr("Recaps")
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        Repeater {
            model: KeyedRows { rows: card.recaps }
            ProfileFactRow {
                required property var row
                required property int index
                objectName: "profile.recaps.row" + index
                title: row.title
                detail: row.detail
                Layout.fillWidth: true
            }
        }
    }
}
