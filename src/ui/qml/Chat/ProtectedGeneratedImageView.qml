import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// A generated image that is stored only encrypted: decrypted into memory when it comes on
// screen, dropped when it leaves; a lock placeholder until then or when it cannot be opened.
Rectangle {
    id: view
    property AppModel appModel
    property var image: ({})
    property bool didAttemptUnlock: false
    readonly property string imageID: image ? (image.id ?? "") : ""
    readonly property bool unavailable: didAttemptUnlock && !pixels.decoding && !pixels.decoded

    objectName: "protectedGeneratedImage"
    color: Qt.rgba(1, 1, 1, 0.72)
    implicitHeight: 180

    // The picture is read, decrypted and decoded on workers; the placeholder shows meanwhile.
    function unlock() {
        if (!visible || imageID.length === 0)
            return
        appModel.images.unlockGeneratedLocalImage(view.image)
    }
    function drop() {
        pixels.clear()
        didAttemptUnlock = false
    }

    Component.onCompleted: unlock()
    onImageIDChanged: unlock()
    onVisibleChanged: visible ? unlock() : drop()
    Connections {
        target: view.appModel ? view.appModel.images : null
        function onGeneratedLocalImageUnlocked(id, bytes) {
            if (id !== view.imageID || !view.visible)
                return
            pixels.bytes = bytes
            view.didAttemptUnlock = true
        }
    }

    DecryptedImage {
        id: pixels
        objectName: "decryptedPixels"
        anchors.fill: parent
        cornerRadius: view.radius
        visible: decoded
    }
    ColumnLayout {
        objectName: "protectedPlaceholder"
        visible: !pixels.decoded
        anchors.centerIn: parent
        width: parent.width
        spacing: 8
        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: view.unavailable ? "lock.trianglebadge.exclamationmark" : "lock.fill"
            tint: Theme.accent
            size: 28
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "protectedCaption"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width - 16
            text: view.unavailable ? qsTr("Protected image unavailable") : qsTr("Unlocking protected image…")
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.DemiBold)
            color: Theme.mutedInk
            maximumLineCount: 2
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
    // The outline over the picture, in the same rounded shape.
    Rectangle {
        anchors.fill: parent
        radius: view.radius
        color: "transparent"
        border.width: view.border.width
        border.color: view.border.color
    }
}
