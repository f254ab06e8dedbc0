import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.App
import Velmora.Ui

// The content of every main window: the screen of the controller's phase, the app-lock
// gate in place of the workspace while it is locked, the connection sheet and the error alert.
Item {
    id: root
    required property AppModel appModel
    required property AppLock appLock
    required property MacAppUpdateController appUpdater
    property string accountServerHost: ""
    property PasswordPrompt passwordPrompt: null

    readonly property int phase: appModel.phase
    readonly property bool workspaceOpen: phase === AppModel.Phase.localOnly || phase === AppModel.Phase.signedIn

    objectName: "rootView"

    AppBackground {
        anchors.fill: parent
    }

    Loader {
        id: screen
        anchors.fill: parent
        sourceComponent: root.phase === AppModel.Phase.launching ? launching
                       : root.phase === AppModel.Phase.signedOut ? signedOut
                       : root.appLock.isUnlocked ? shell : gate
    }

    Component {
        id: launching
        LaunchPlaceholder {}
    }
    Component {
        id: signedOut
        SignedOutView {
            appModel: root.appModel
            appUpdater: root.appUpdater
            accountServerHost: root.accountServerHost
        }
    }
    Component {
        id: shell
        SignedInShellView {
            appModel: root.appModel
            appUpdater: root.appUpdater
            appLock: root.appLock
        }
    }
    Component {
        id: gate
        LockGateView {
            isRequestingUnlock: root.appLock.isRequestingUnlock === true
            errorMessage: root.appLock.lastErrorMessage ?? ""
            passwordPrompt: root.passwordPrompt
            onUnlock: root.appLock.requestUnlock()
        }
    }

    ConnectionSheet {
        appModel: root.appModel
    }

    LockPasswordDialog {
        appLock: root.appLock
        passwordPrompt: root.passwordPrompt
    }

    ErrorAlert {
        appModel: root.appModel
    }
}
