import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Profile facts" of the account, one row each, or a line saying none were derived yet.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var facts: SelfMapRules.factRows(appModel.personalization)

    objectName: "profile.facts"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        StateText {
            Accessible.role: Accessible.Heading
            text: qsTr("Profile facts")
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        Repeater {
            model: KeyedRows { rows: card.facts }
            ProfileFactRow {
                required property var row
                required property int index
                objectName: "profile.facts.row" + index
                title: row.title
                detail: row.detail
                Layout.fillWidth: true
            }
        }
        StateText {
            objectName: "profile.facts.empty"
            visible: card.facts.length === 0
            text: qsTr("No compact profile facts have been derived yet from this account.")
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}
