import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "Explore all sources": a disclosure over the source card, its lanes (four, or twelve when
// expanded) and the channels with no approved signal yet.
Rectangle {
    id: group
    required property AppModel appModel
    property var person: ({})
    property bool reduceMotion: false
    readonly property var sources: person.sources ?? ({})
    readonly property bool expanded: appModel.people.showsSourceDetails

    objectName: "sourcesGroup"
    implicitHeight: column.implicitHeight + 32
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.7)
    Behavior on implicitHeight { enabled: !group.reduceMotion; NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: group.width - 32
        spacing: 12

        PressButton {
            id: disclosure
            objectName: "exploreSourcesButton"
            text: "Explore all sources"
            focusPolicy: Qt.StrongFocus
            Layout.fillWidth: true
            implicitHeight: label.implicitHeight + 6
            Accessible.role: Accessible.CheckBox
            reportsChoice: true
            choiceActive: group.expanded
            onClicked: group.appModel.people.showsSourceDetails = !group.expanded
            contentItem: Item {
                RowLayout {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: 6
                    Symbol { name: "sparkle.magnifyingglass"; tint: Theme.mutedInk; size: 13 }
                    Text {
                        text: disclosure.text
                        textFormat: Text.PlainText
                        font: Theme.rounded(13, Font.DemiBold)
                        color: Theme.mutedInk
                        Layout.fillWidth: true
                    }
                    Symbol { name: group.expanded ? "chevron.down" : "chevron.right"; tint: Theme.mutedInk; size: 10 }
                }
            }
        }

        // Made while expanded only: most dossiers are read with it closed.
        Loader {
            active: group.expanded
            visible: active
            Layout.fillWidth: true
            sourceComponent: Rectangle {
                objectName: "sourceCard"
                implicitHeight: card.implicitHeight + 36
                radius: 24
                color: Qt.rgba(1, 1, 1, 0.82)
                border.color: Theme.stroke
                ColumnLayout {
                    id: card
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 11
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        SectionHeading {
                            eyebrow: "INTERACTIONS"
                            title: group.sources.title ?? ""
                            detail: "A source-by-source view of the context Tolva can safely join to this person. These are bounded references, not a raw inbox dump."
                            Layout.fillWidth: true
                        }
                        Text {
                            objectName: "activeSourceCount"
                            Layout.alignment: Qt.AlignTop
                            text: group.sources.activeCount ?? ""
                            textFormat: Text.PlainText
                            font: Theme.rounded(8, Font.Black)
                            color: Theme.accent
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    StateText {
                        objectName: "noSourcesLine"
                        visible: (group.sources.lanes ?? []).length === 0
                        Layout.fillWidth: true
                        text: "Tolva knows the name, but no approved interaction source is linked yet."
                        font: Theme.rounded(11, Font.Medium)
                    }
                    Repeater {
                        model: group.sources.lanes ?? []
                        SourceLane {
                            required property var modelData
                            appModel: group.appModel
                            person: group.person
                            lane: modelData
                            Layout.fillWidth: true
                        }
                    }
                    ConnectionActionButton {
                        objectName: "sourceLanesToggle"
                        visible: (group.sources.toggleTitle ?? "").length > 0
                        text: group.sources.toggleTitle ?? ""
                        symbol: group.sources.toggleSymbol ?? ""
                        onClicked: group.appModel.people.showsAllSources = !group.appModel.people.showsAllSources
                    }
                    ColumnLayout {
                        objectName: "missingCoverage"
                        visible: (group.sources.coverage ?? []).length > 0
                        spacing: 7
                        Layout.fillWidth: true
                        Layout.topMargin: 3
                        Text {
                            text: "NO APPROVED SIGNAL YET"
                            textFormat: Text.PlainText
                            font.family: Theme.roundedFamily
                            font.pixelSize: 8
                            font.weight: Font.Black
                            font.letterSpacing: 0.85
                            color: Theme.mutedInk
                        }
                        Flow {
                            spacing: 6
                            Layout.fillWidth: true
                            Repeater {
                                model: group.sources.coverage ?? []
                                Rectangle {
                                    id: chip
                                    required property var modelData
                                    objectName: "coverageChip." + chip.modelData.id
                                    implicitWidth: chipRow.implicitWidth + 16
                                    implicitHeight: chipRow.implicitHeight + 10
                                    radius: height / 2
                                    color: Qt.rgba(1, 1, 1, 0.72)
                                    border.color: Theme.stroke
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: chip.modelData.title
                                    Row {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        spacing: 4
                                        Symbol { name: chip.modelData.symbol; tint: Theme.mutedInk; size: 9 }
                                        Text {
                                            text: chip.modelData.title
                                            textFormat: Text.PlainText
                                            font: Theme.rounded(8, Font.Bold)
                                            color: Theme.mutedInk
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
