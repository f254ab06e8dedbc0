import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The window whenever a private workspace is open: the sidebar, a hairline and the page of
// the selected tab; beside the chat, the context rail when it is open.
Item {
    id: shell
    required property AppModel appModel
    required property MacAppUpdateController appUpdater
    // The guest's lock switch on the Models page needs it.
    property AppLock appLock: null
    property bool showsChatContext: false

    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property int selectedTab: appModel.selectedTab

    objectName: "signedInShell"
    implicitWidth: Theme.shellMinimumWidth
    implicitHeight: Theme.shellMinimumHeight

    function toggleContextRail() {
        showsChatContext = !showsChatContext
    }

    Component.onCompleted: appModel.models.refreshLocalStorageReport()

    CanvasBackground {
        anchors.fill: parent
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            color: Qt.rgba(1, 1, 1, 0.56)
            Layout.preferredWidth: Theme.sidebarWidth
            Layout.fillHeight: true
            // A window shorter than the sidebar's fixed parts scrolls the whole column, so the
            // status, the connect offer and the update card stay within reach.
            Flickable {
                id: sidebarArea
                objectName: "sidebarArea"
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                anchors.bottomMargin: 18
                contentWidth: width
                contentHeight: sidebar.height
                interactive: contentHeight > height + 0.5
                boundsBehavior: Flickable.StopAtBounds
                clip: interactive
                Sidebar {
                    id: sidebar
                    width: sidebarArea.width
                    height: Math.max(sidebarArea.height, implicitHeight)
                    appModel: shell.appModel
                    appUpdater: shell.appUpdater
                }
            }
        }
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.stroke
        }
        DetailPane {
            appModel: shell.appModel
            appLock: shell.appLock
            showsChatContext: shell.showsChatContext
            onToggleContextRail: shell.toggleContextRail()
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 820
        }
    }
}
