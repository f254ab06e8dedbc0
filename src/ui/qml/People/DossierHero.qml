import QtQuick
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The dossier's hero card: portrait, name, status line, the profile and photo-preference
// buttons, aliases, and the relationship role menu.
Rectangle {
    id: hero
    required property AppModel appModel
    property var person: ({})
    readonly property color tone: person.color ?? Theme.accent

    signal profileLinkRequested()

    objectName: "dossierHero"
    implicitHeight: row.implicitHeight + 36
    radius: 24
    border.color: Theme.withOpacity(tone, 0.18)
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.94) }
        GradientStop { position: 1.0; color: Theme.withOpacity(hero.tone, 0.09) }
    }

    RowLayout {
        id: row
        x: 18
        y: 18
        width: hero.width - 36
        spacing: 20

        PressButton {
            id: portraitButton
            objectName: "dossierPortraitButton"
            text: "Manage photo and Velmora profile for " + (hero.person.name ?? "")
            focusPolicy: Qt.StrongFocus
            implicitWidth: 100
            implicitHeight: 100
            onClicked: hero.profileLinkRequested()
            contentItem: Item {
                SoftShadow {
                    anchors.fill: avatar
                    radius: width / 2
                    color: Theme.withOpacity(hero.tone, 0.2)
                    blur: 12
                    offsetY: 6
                }
                PersonAvatar {
                    id: avatar
                    anchors.centerIn: parent
                    person: hero.person
                    size: 94
                }
                Rectangle {
                    anchors.fill: avatar
                    radius: width / 2
                    color: "transparent"
                    border.width: 3
                    border.color: Qt.rgba(1, 1, 1, 0.94)
                }
                Rectangle {
                    anchors.right: avatar.right
                    anchors.bottom: avatar.bottom
                    width: 27
                    height: 27
                    radius: width / 2
                    color: Theme.white
                    Symbol { anchors.centerIn: parent; name: "camera.fill"; tint: Theme.accent; size: 11 }
                }
            }
        }

        ColumnLayout {
            spacing: 5
            Layout.fillWidth: true
            Text {
                text: "YOUR STORY WITH"
                textFormat: Text.PlainText
                font.family: Theme.roundedFamily
                font.pixelSize: 9
                font.weight: Font.Bold
                font.letterSpacing: 1.8
                color: Theme.accent
            }
            // The seal sits right after the name, not alone at the far edge.
            RowLayout {
                id: nameRow
                spacing: 8
                Layout.fillWidth: true
                Text {
                    objectName: "selectedPersonName"
                    Layout.maximumWidth: nameRow.width - (seal.visible ? seal.width + nameRow.spacing : 0)
                    text: hero.person.name ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(25, Font.Bold)
                    color: Theme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Symbol {
                    id: seal
                    objectName: "dossierConfirmedSeal"
                    visible: hero.person.isConfirmed ?? false
                    name: "checkmark.seal.fill"
                    tint: Theme.accent
                    size: 18
                }
                Item { Layout.fillWidth: true }
            }
            StateText {
                objectName: "dossierStatusLine"
                Layout.fillWidth: true
                text: hero.person.statusLine ?? ""
                font: Theme.rounded(10, Font.DemiBold)
            }
            TextButton {
                objectName: "dossierProfileButton"
                text: hero.person.profileButtonTitle ?? ""
                flat: true
                padding: 0
                font: Theme.rounded(11, Font.DemiBold)
                palette.buttonText: Theme.accent
                onClicked: hero.profileLinkRequested()
            }
            TextButton {
                objectName: "dossierPhotoPreferenceButton"
                visible: (hero.person.photoPreferenceTitle ?? "").length > 0
                text: hero.person.photoPreferenceTitle ?? ""
                flat: true
                padding: 0
                font: Theme.rounded(10, Font.Medium)
                palette.buttonText: Theme.mutedInk
                onClicked: hero.appModel.people.flipPhotoPreference(hero.person.id)
            }
            StateText {
                objectName: "dossierAliasLine"
                visible: text.length > 0
                Layout.fillWidth: true
                text: hero.person.aliasLine ?? ""
                font: Theme.rounded(9, Font.Medium)
            }
        }

        DossierRoleMenu {
            appModel: hero.appModel
            person: hero.person
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
