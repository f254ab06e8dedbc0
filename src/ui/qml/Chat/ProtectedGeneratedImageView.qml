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

    objectName: "protectedGeneratedImage"
    color: Qt.rgba(1, 1, 1, 0.72)
    implicitHeight: 180

    function unlock() {
        if (!visible || imageID.length === 0)
            return
        const requested = imageID
        Qt.callLater(function () {
            if (requested !== view.imageID || !view.visible)
                return
            const bytes = view.appModel.images.generatedLocalImageData(view.image)
            pixels.bytes = bytes === undefined || bytes === null ? new ArrayBuffer(0) : bytes
            view.didAttemptUnlock = true
        })
    }
    function drop() {
        pixels.bytes = new ArrayBuffer(0)
        didAttemptUnlock = false
    }

    Component.onCompleted: unlock()
    onImageIDChanged: unlock()
    onVisibleChanged: visible ? unlock() : drop()

    DecryptedImage {
        id: pixels
        objectName: "decryptedPixels"
        anchors.fill: parent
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
            name: view.didAttemptUnlock ? "lock.trianglebadge.exclamationmark" : "lock.fill"
            tint: Theme.accent
            size: 28
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            objectName: "protectedCaption"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: view.width - 16
            text: view.didAttemptUnlock ? qsTr("Protected image unavailable") : qsTr("Unlocking protected image…")
            textFormat: Text.PlainText
            font: Theme.rounded(11, Font.DemiBold)
            color: Theme.mutedInk
            maximumLineCount: 2
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
