import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The contacts line, one form per state of contacts access.
ColumnLayout {
    id: control
    required property MessagesCompanionController controller
    property url contactsFolder
    readonly property string access: controller.contactsAccessState.kind
    objectName: "contactsControl"
    spacing: 0

    CompanionButton {
        objectName: "showContactNamesButton"
        visible: control.access === "notRequested"
        text: "Show Contact names & photos"
        symbol: "person.crop.circle.badge.plus"
        kind: "bordered"
        Layout.fillWidth: true
        onClicked: control.controller.requestContactPresentations()
    }
    RowLayout {
        id: matching
        visible: control.access === "loading"
        spacing: 8
        BusyIndicator { running: matching.visible; Layout.preferredWidth: 14; Layout.preferredHeight: 14; Accessible.ignored: true }
        CardText { text: "Matching Contacts locally\u2026"; size: 10; weight: Font.DemiBold; Layout.fillWidth: false }
    }
    RowLayout {
        visible: control.access === "available"
        spacing: 6
        Symbol { name: "checkmark.circle.fill"; tint: Theme.mutedInk; size: 11 }
        CardText { objectName: "contactNamesOn"; text: "Contact names on \u2022 photos stay in memory"; size: 10; weight: Font.DemiBold }
    }
    RowLayout {
        visible: control.access === "denied"
        spacing: 8
        CompanionButton {
            objectName: "openContactsSettingsButton"
            text: LinuxWording.text("Open Contacts Settings")
            kind: "bordered"
            small: true
            onClicked: Qt.openUrlExternally(control.contactsFolder)
        }
        CompanionButton {
            objectName: "contactsTryAgainButton"
            text: "Try again"
            kind: "borderless"
            small: true
            onClicked: control.controller.refreshContactPresentationsIfAuthorized()
        }
    }
    RowLayout {
        visible: control.access === "unavailable"
        spacing: 8
        Layout.fillWidth: true
        CardText {
            objectName: "contactsUnavailableText"
            text: LinuxWording.text(control.controller.contactsAccessState.message)
            size: 10
            Layout.fillWidth: true
        }
        CompanionButton {
            objectName: "contactsTryAgainUnavailableButton"
            text: "Try again"
            kind: "borderless"
            small: true
            onClicked: control.controller.requestContactPresentations()
        }
    }
}
