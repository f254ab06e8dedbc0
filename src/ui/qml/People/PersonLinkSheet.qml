import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// "A familiar face": links the person to one account profile the user picks from their group
// chats or a pasted shared link, after previewing it; nothing is linked by name.
Popup {
    id: sheet
    required property AppModel appModel
    property var person: ({})
    property var participants: []
    property string lookup: ""
    property int lookupAttempt: 0
    property var preview: null
    property string picture: ""
    property bool isLoading: false
    property bool isLoadingPeople: true
    property string message: ""
    // A link or unlink was taken and its write has not ended yet: the sheet stays until it has.
    property bool saving: false
    property string savingProfileID: ""
    readonly property string personName: person.name ?? ""
    readonly property string linkedID: person.velmoraUserID ?? ""

    objectName: "personLinkSheet"
    modal: true
    focus: true
    closePolicy: sheet.saving ? Popup.NoAutoClose : Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 40)
    padding: 28
    background: Rectangle { radius: 20; color: Theme.backgroundTop; border.color: Theme.stroke }

    function openFor(person) {
        sheet.person = person
        sheet.participants = []
        sheet.lookup = ""
        sheet.lookupAttempt = 0
        sheet.preview = null
        sheet.picture = ""
        sheet.isLoading = false
        sheet.isLoadingPeople = true
        sheet.message = ""
        sheet.saving = false
        search.text = ""
        sharedLink.text = ""
        sheet.open()
        sheet.appModel.people.loadPeopleForLinking()
    }
    function fetch(key) {
        sheet.lookup = key
        sheet.lookupAttempt += 1
        sheet.preview = null
        sheet.picture = ""
        sheet.message = ""
        sheet.isLoading = true
        sheet.appModel.people.lookUpProfile(key)
    }
    function confirm(profileID) {
        if (sheet.saving) return
        sheet.message = ""
        sheet.saving = true
        sheet.savingProfileID = profileID
        if (!sheet.appModel.people.confirmProfileLink(sheet.person.id, profileID)) {
            sheet.saving = false
            sheet.refused(profileID, sheet.appModel.errorMessage)
        }
    }
    function refused(profileID, error) {
        sheet.message = error.length > 0 ? LinuxWording.text(error)
                      : profileID.length > 0 ? "First connect this person to a local Messages thread using Add person."
                      : "Could not remove this link. Try again."
    }

    // The sheet closes once the link is stored; a failed write keeps it open and says why.
    Connections {
        target: sheet.appModel.people
        function onProfileLinkSaveEnded(personID, stored, error) {
            if (!sheet.saving || personID !== sheet.person.id) return
            sheet.saving = false
            if (stored) sheet.close()
            else sheet.refused(sheet.savingProfileID, error)
        }
    }

    Connections {
        target: sheet.appModel.people
        function onLinkingPeopleLoaded(loaded, participants) {
            if (!sheet.opened) return
            if (loaded) sheet.participants = participants
            else sheet.message = "Could not load Velmora chats. Try a shared profile link, or come back when you\u2019re online."
            sheet.isLoadingPeople = false
            if (sheet.linkedID.length > 0 && sheet.lookup.length === 0) {
                sheet.lookup = "id:" + sheet.linkedID
                sheet.isLoading = true
                sheet.appModel.people.lookUpProfile(sheet.lookup)
            }
        }
        // The preview shows as soon as the profile is read; "Opening profile…" stays until its
        // picture has come or failed.
        function onProfileLookedUp(key, profile, picture) {
            if (!sheet.opened || key !== sheet.lookup) return
            if (!profile.id) {
                sheet.isLoading = false
                sheet.message = "That profile isn\u2019t available. Check the shared link or your Velmora access; no identities were joined."
                return
            }
            sheet.preview = profile
            sheet.picture = picture
            sheet.isLoading = profile.hasPhoto === true
        }
        function onProfilePictureLoaded(key, picture) {
            if (!sheet.opened || key !== sheet.lookup) return
            sheet.picture = picture
            sheet.isLoading = false
        }
    }

    contentItem: ColumnLayout {
        spacing: 17
        Accessible.role: Accessible.Dialog
        Accessible.name: title.text
        RowLayout {
            Layout.fillWidth: true
            Text {
                id: title
                Layout.fillWidth: true
                text: "A familiar face for " + sheet.personName
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.serif(23, Font.DemiBold)
                color: Theme.ink
            }
            TextButton { objectName: "personLinkDone"; text: "Done"; enabled: !sheet.saving; onClicked: sheet.close() }
        }
        StateText {
            Layout.fillWidth: true
            text: "Choose their Velmora profile once. Your local notes stay here; only the profile and picture are fetched from Velmora. No name-based auto-merging."
            font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13 })
        }
        TextButton {
            objectName: "unlinkProfile"
            visible: sheet.linkedID.length > 0
            text: "Unlink Velmora profile"
            palette.buttonText: Theme.accent
            enabled: !sheet.saving
            onClicked: sheet.confirm("")
        }
        TextField {
            id: search
            objectName: "participantSearch"
            Layout.fillWidth: true
            placeholderText: "Find someone in your Velmora chats"
            Accessible.name: placeholderText
        }
        RowLayout {
            visible: sheet.isLoadingPeople
            BusyIndicator { implicitWidth: 18; implicitHeight: 18; running: parent.visible }
            StateText { text: "Finding people from Velmora chats\u2026" }
        }
        ScrollView {
            id: participantScroll
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(155, list.implicitHeight)
            visible: sheet.participants.length > 0
            ColumnLayout {
                id: list
                // Rows as wide as the sheet, not as their labels.
                width: participantScroll.availableWidth
                spacing: 8
                Repeater {
                    model: sheet.participants
                    TextButton {
                        id: participant
                        required property var modelData
                        readonly property string shownName: participant.modelData.name || "Velmora member"
                        objectName: "participant." + participant.modelData.userID
                        visible: search.text.length === 0 || (participant.modelData.name || "").toLocaleLowerCase().indexOf(search.text.toLocaleLowerCase()) >= 0
                        Layout.fillWidth: true
                        text: participant.shownName + "  \u00b7  Profile \u00b7 " + participant.modelData.userID.slice(-6)
                        onClicked: sheet.fetch("id:" + participant.modelData.userID)
                        // A list row: the person and their profile from the leading edge, and a
                        // chevron at the trailing edge that says it leads on to the profile.
                        contentItem: RowLayout {
                            spacing: 8
                            Symbol { name: "person.crop.circle"; tint: Theme.ink; size: 18 }
                            Text {
                                text: participant.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: participant.font
                                color: Theme.ink
                                Layout.fillWidth: true
                            }
                            Symbol {
                                objectName: participant.objectName + ".chevron"
                                name: "chevron.right"
                                tint: Theme.mutedInk
                                size: 11
                            }
                        }
                    }
                }
            }
        }
        StateText {
            visible: !sheet.isLoadingPeople && sheet.participants.length === 0
            Layout.fillWidth: true
            text: "No chat participants available. You can still use a shared profile link below."
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: sharedLink
                objectName: "sharedProfileLink"
                Layout.fillWidth: true
                placeholderText: "Or paste their Velmora profile link"
                Accessible.name: placeholderText
            }
            TextButton {
                objectName: "previewProfile"
                text: "Preview"
                enabled: !DossierRules.isBlank(sharedLink.text) && !sheet.isLoading
                onClicked: sheet.fetch("url:" + sharedLink.text)
            }
        }
        RowLayout {
            visible: sheet.isLoading
            BusyIndicator { implicitWidth: 18; implicitHeight: 18; running: parent.visible }
            StateText { text: "Opening profile\u2026" }
        }
        StateText {
            objectName: "personLinkMessage"
            visible: sheet.message.length > 0
            Layout.fillWidth: true
            text: sheet.message
        }
        ColumnLayout {
            visible: sheet.preview !== null
            spacing: 12
            Layout.fillWidth: true
            RowLayout {
                spacing: 16
                Item {
                    implicitWidth: 70
                    implicitHeight: 70
                    CircularPortraitItem { anchors.fill: parent; source: sheet.picture; visible: sheet.picture.length > 0 }
                    Symbol { anchors.fill: parent; visible: sheet.picture.length === 0; name: "person.crop.circle.fill"; tint: Theme.accentSoft; size: 70 }
                }
                ColumnLayout {
                    spacing: 5
                    Layout.fillWidth: true
                    StateText {
                        objectName: "previewName"
                        text: sheet.preview ? (sheet.preview.name || "Velmora member") : ""
                        font: Theme.rounded(15, Font.Bold)
                        color: Theme.ink
                    }
                    StateText { text: sheet.preview ? "Profile \u00b7 " + sheet.preview.id.slice(-6) : "" }
                    StateText {
                        visible: sheet.picture.length === 0
                        Layout.fillWidth: true
                        text: "Picture unavailable. Your local photo or initials will still work."
                    }
                }
            }
            StateText {
                Layout.fillWidth: true
                text: "Is this the same " + sheet.personName + "? You can unlink or change the photo preference later."
                font: Qt.font({ family: Theme.defaultFamily, pixelSize: 13 })
                color: Theme.ink
            }
            ModelButton {
                objectName: "connectProfile"
                text: "Yes, connect this profile to " + sheet.personName
                enabled: !sheet.saving
                onClicked: sheet.confirm(sheet.preview.id)
            }
        }
    }
}
