import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The link the form makes: Tolva chat, the person's name, the Messages thread and the photos.
Rectangle {
    id: bridge
    property string personName
    property int photoCount: 0
    property bool pulse: false
    property bool reduceMotion: false
    readonly property bool named: personName.trim().length > 0
    // The screen's pulse, 0 to 1 and back.
    property real phase: 0

    objectName: "identityBridge"
    radius: 13
    color: Qt.rgba(1, 1, 1, 0.62)
    border.width: 1
    border.color: Theme.stroke
    implicitHeight: row.implicitHeight + 20
    Accessible.role: Accessible.StaticText
    Accessible.name: MessagesRules.bridgeAccessibleName(photoCount, personName)

    component Endpoint: Rectangle {
        id: endpoint
        property string title
        property string symbol
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.82)
        implicitWidth: endpointRow.implicitWidth + 18
        implicitHeight: endpointRow.implicitHeight + 14
        Layout.maximumWidth: implicitWidth
        RowLayout {
            id: endpointRow
            anchors.centerIn: parent
            spacing: 4
            Symbol { name: endpoint.symbol; tint: Theme.mutedInk; size: 10 }
            Text {
                text: endpoint.title
                textFormat: Text.PlainText
                font: Theme.rounded(9, Font.Bold)
                color: Theme.mutedInk
                maximumLineCount: 1
            }
        }
    }
    component Line: Rectangle {
        id: line
        property bool leading: true
        Layout.fillWidth: true
        Layout.maximumWidth: 50
        Layout.preferredHeight: 2
        radius: 1
        transform: Scale {
            origin.x: line.leading ? 0 : line.width
            xScale: bridge.reduceMotion || !bridge.pulse ? 1 : 0.52 + 0.48 * bridge.phase
        }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.withOpacity(Theme.accent, line.leading ? 0.18 : 0.72) }
            GradientStop { position: 1; color: Theme.withOpacity(Theme.accent, line.leading ? 0.72 : 0.18) }
        }
    }

    RowLayout {
        id: row
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 8
        Endpoint { title: "Tolva chat"; symbol: "bubble.left.and.bubble.right.fill" }
        Line { leading: true }
        ColumnLayout {
            spacing: 4
            Layout.minimumWidth: 70
            Symbol {
                name: bridge.named ? "link.circle.fill" : "person.crop.circle.badge.questionmark"
                tint: Theme.accent
                size: 21
                scale: bridge.reduceMotion || !bridge.pulse ? 1 : 0.96 + 0.08 * bridge.phase
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                objectName: "bridgeName"
                text: MessagesRules.bridgeDisplayName(bridge.personName)
                textFormat: Text.PlainText
                font: Theme.rounded(10, Font.Bold)
                color: bridge.named ? Theme.ink : Theme.mutedInk
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                Layout.maximumWidth: 140
                Layout.alignment: Qt.AlignHCenter
            }
        }
        Line { leading: false }
        Endpoint { title: "Messages"; symbol: "message.fill" }
        Line { leading: true }
        Endpoint {
            objectName: "bridgePhotos"
            title: MessagesRules.bridgePhotosTitle(bridge.photoCount)
            symbol: bridge.photoCount > 0 ? "photo.stack.fill" : "photo.badge.plus"
        }
    }
}
