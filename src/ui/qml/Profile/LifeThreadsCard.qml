import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The snapshot's life threads as chips, or a line saying none have synced.
FrostedCard {
    id: card
    required property AppModel appModel
    readonly property var threads: appModel.personalization ? (appModel.personalization.lifeThreads ?? []) : []

    objectName: "lifeThreadsCard"
    implicitHeight: column.implicitHeight + padding * 2

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        StateText {
            text: "Life threads"
            font: Theme.sectionTitle
            color: Theme.ink
            Layout.fillWidth: true
        }
        SignalGrid {
            objectName: "lifeThreads.values"
            namePrefix: "lifeThreads.value"
            visible: card.threads.length > 0
            texts: card.threads
            Layout.fillWidth: true
        }
        StateText {
            objectName: "lifeThreads.none"
            visible: card.threads.length === 0
            text: "Nothing synced yet."
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
    }
}
