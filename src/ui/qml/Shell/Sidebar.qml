import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The shell's leading column: brand, navigation, threads or the tab's story, the privacy
// card, the offer to connect an account and the update card.
ColumnLayout {
    id: sidebar
    required property AppModel appModel
    required property MacAppUpdateController appUpdater

    readonly property var tabNames: ["chat", "connections", "wallet", "models", "profile"]
    readonly property string tab: tabNames[appModel.selectedTab] ?? "chat"
    readonly property bool signedIn: appModel.phase === AppModel.Phase.signedIn
    readonly property bool busy: appModel.isSendingMessage === true || appModel.isBenchmarkingLocalModel === true
    // A short window (a laptop's 768 pixels) tightens the brand and the navigation, so more than
    // one saved thread and the version card fit without scrolling the column.
    readonly property bool compact: Window.height > 0 && Window.height < 860

    objectName: "sidebar"
    spacing: compact ? 10 : 15

    // The height of the threads' scrolled area within the room it has: all of it when the list
    // fits, else down to the end of the last row that fits whole.
    function wholeRowsHeight(room, contentHeight) {
        if (contentHeight <= room || tab !== "chat")
            return room
        return ViewRules.wholeRowsHeight(room, threadList.rowEnds(), content.topPadding)
    }

    RowLayout {
        objectName: "sidebarBrand"
        spacing: 12
        Layout.topMargin: sidebar.compact ? 14 : 20
        BrandMark {
            size: 38
            cornerRadius: 11
            shadowBlur: 10
            shadowOffsetY: 6
        }
        ColumnLayout {
            spacing: 2
            RowLayout {
                spacing: 7
                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: "Velmora"
                    textFormat: Text.PlainText
                    font: Theme.rounded(18, Font.Bold)
                    color: Theme.ink
                }
                Rectangle {
                    implicitWidth: badge.implicitWidth + 12
                    implicitHeight: badge.implicitHeight + 8
                    radius: height / 2
                    color: Theme.withOpacity(Theme.accentSoft, 0.22)
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        id: badge
                        anchors.centerIn: parent
                        text: "LOCAL"
                        textFormat: Text.PlainText
                        font.family: Theme.roundedFamily
                        font.pixelSize: 8
                        font.weight: Font.Black
                        font.letterSpacing: 0.7
                        color: Theme.clay
                    }
                }
            }
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "Your personal AI"
                textFormat: Text.PlainText
                font: Theme.rounded(11, Font.DemiBold)
                color: Theme.mutedInk
            }
        }
    }

    CareSignal {
        visible: !sidebar.compact
        label: "made of you · held by you"
    }

    ColumnLayout {
        objectName: "sidebarNavigation"
        spacing: sidebar.compact ? 3 : 7
        Layout.fillWidth: true
        Repeater {
            model: [
                { tab: "chat", title: "Tolva", subtitle: "Private conversation", symbol: "bubble.left.and.text.bubble.right.fill", always: true },
                { tab: "profile", title: "Your story", subtitle: "Local context", symbol: "heart.text.square.fill", always: false },
                { tab: "connections", title: "People", subtitle: "Optional context", symbol: "point.3.connected.trianglepath.dotted", always: false },
                { tab: "wallet", title: "Wallet", subtitle: "Private value", symbol: "creditcard.fill", always: false },
                { tab: "models", title: "Models", subtitle: LinuxWording.text("Runs on this Mac"), symbol: "square.stack.3d.up.fill", always: true }
            ]
            NavButton {
                required property var modelData
                visible: modelData.always || sidebar.signedIn
                tabName: modelData.tab
                title: modelData.title
                subtitle: modelData.subtitle
                symbol: modelData.symbol
                selected: sidebar.tab === modelData.tab
                compact: sidebar.compact
                onClicked: sidebar.appModel.selectedTab = sidebar.tabNames.indexOf(modelData.tab)
                Layout.fillWidth: true
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.stroke
    }

    // The threads (or the tab's story) take the room the rest leaves, and show whole rows only:
    // the scrolled area ends at the last row that fits, and the room below it stays empty.
    Item {
        id: threadsArea
        Layout.fillWidth: true
        Layout.fillHeight: true
        // A short window keeps room for the lanes, or the whole story card of another tab; the
        // whole sidebar scrolls beyond that.
        implicitHeight: sidebar.tab === "chat" ? 132 : content.implicitHeight

        ScrollView {
            id: scroll
            objectName: "sidebarScroll"
            width: parent.width
            height: sidebar.wholeRowsHeight(threadsArea.height, content.implicitHeight)
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            // A plain column, not a layout: Qt 6.4 drops the invalidation of a layout nested in
            // another that changes while both are completed (the thread list's note wraps then),
            // and the nested one never lays out again; its saved conversation rows stayed at
            // no width over the heading. Each card here is a layout of its own, polished by
            // itself. Inset by the focus ring's room, so a focused row's ring is not cut.
            Column {
                id: content
                x: 4
                width: scroll.availableWidth - 8
                topPadding: 4
                bottomPadding: 8
                ThreadList {
                    id: threadList
                    visible: sidebar.tab === "chat"
                    appModel: sidebar.appModel
                    width: parent.width
                }
                StoryCard {
                    visible: sidebar.tab !== "chat"
                    tab: sidebar.tab
                    width: parent.width
                }
            }
        }
    }

    PrivacyStatus {
        appModel: sidebar.appModel
        Layout.fillWidth: true
    }

    ActionButton {
        objectName: "local.connect-velmora"
        visible: !sidebar.signedIn
        enabled: !sidebar.busy
        title: "Connect Velmora"
        symbol: "person.crop.circle.badge.plus"
        onClicked: sidebar.appModel.workspace.requestVelmoraConnection()
        Layout.fillWidth: true
    }
    Text {
        objectName: "connectCaption"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: !sidebar.signedIn
        text: "Optional. Your private chats stay here."
        textFormat: Text.PlainText
        font: Theme.rounded(11)
        color: Theme.mutedInk
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    UpdateStatusView {
        appUpdater: sidebar.appUpdater
        Layout.fillWidth: true
    }
}
