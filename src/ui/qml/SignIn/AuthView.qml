import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The phone-code sign-in and account creation. It draws the controller's form and calls its
// actions; signed out it also offers the brand mark and the offline emergency checklist,
// which the connect sheet of an open workspace leaves out.
Item {
    id: view
    required property AppModel appModel
    readonly property bool verifyStage: appModel.account.verifyStage
    readonly property bool createAccount: appModel.account.createAccountMode
    readonly property string survivalPlacement: SignInRules.survivalCardPlacement(verifyStage, appModel.hasOpenWorkspace)
    readonly property alias survivalSheet: survivalSheet

    objectName: "authView"
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 60

    // The first show and every change of stage or mode move the keyboard; nothing else does.
    function moveFocus() {
        card.focusEntry(SignInRules.focusField(verifyStage, createAccount))
    }
    onVerifyStageChanged: moveFocus()
    onCreateAccountChanged: moveFocus()
    Component.onCompleted: Qt.callLater(moveFocus)

    Flickable {
        id: flick
        objectName: "authScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 28 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: column
            y: 28
            x: Math.max(20, (flick.width - width) / 2)
            width: Math.min(flick.width - 40, 560)
            spacing: 22

            AuthHeader {
                appModel: view.appModel
                Layout.fillWidth: true
            }
            BrandMark {
                objectName: "authBrandMark"
                visible: view.survivalPlacement === "above"
                size: 148
                cornerRadius: 32
                Layout.preferredWidth: size
                Layout.preferredHeight: size
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 2
                Layout.bottomMargin: 2
            }
            // One card, above the form while a number is typed, below it while the code is.
            OfflineSurvivalCard {
                objectName: view.survivalPlacement === "above" ? "signed-out-survival-card" : ""
                visible: view.survivalPlacement === "above"
                onClicked: survivalSheet.open()
                Layout.fillWidth: true
            }
            AuthCard {
                id: card
                appModel: view.appModel
                Layout.fillWidth: true
            }
            OfflineSurvivalCard {
                objectName: view.survivalPlacement === "below" ? "signed-out-survival-card" : ""
                visible: view.survivalPlacement === "below"
                onClicked: survivalSheet.open()
                Layout.fillWidth: true
            }
            TrustRows {
                createAccount: view.createAccount
                Layout.fillWidth: true
            }
        }
    }

    SurvivalPackSheet {
        id: survivalSheet
        pack: SignInRules.signedOutSurvivalPack()
    }
}
