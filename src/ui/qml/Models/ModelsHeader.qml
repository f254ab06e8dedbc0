import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// The page's title, "No account needed" for guests, and what to start with.
ColumnLayout {
    id: header
    property bool signedIn: false
    spacing: 10

    StateText {
        objectName: "models.title"
        text: "Models that stay here"
        font: Theme.heroTitle
        color: Theme.ink
        Accessible.role: Accessible.Heading
        Layout.fillWidth: true
    }
    RowLayout {
        visible: !header.signedIn
        spacing: 6
        Symbol { name: "lock.shield"; tint: Theme.mutedInk; size: 13 }
        StateText {
            objectName: "models.noAccount"
            text: "No account needed"
            font: Theme.uiSmall
        }
    }
    StateText {
        text: "Start with a small model and one working reply. Imports, app connections and advanced settings can wait."
        font: Theme.uiSmall
        Layout.fillWidth: true
    }
}
