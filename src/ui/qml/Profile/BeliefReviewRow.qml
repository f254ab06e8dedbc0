import QtQuick
import QtQuick.Layouts
import Velmora.Ui

// One belief or one parked proposal: its sentence, why Tolva holds it (folded at first), and
// the correction buttons. Pressing one reports its action; the card calls the controller.
Rectangle {
    id: reviewRow
    property string rowID
    property string headline
    property string caption
    property string whyTitle
    property bool proposal: false
    property color fill: Qt.rgba(1, 1, 1, 0.68)
    default property alias why: whyBody.data
    signal corrected(string action)

    radius: 18
    color: fill
    border.color: Theme.stroke
    border.width: 1
    implicitHeight: column.implicitHeight + 26

    ColumnLayout {
        id: column
        x: 13
        y: 13
        width: reviewRow.width - 26
        spacing: 10

        StateText {
            objectName: reviewRow.objectName + ".headline"
            text: reviewRow.headline
            font: Theme.rounded(16, Font.DemiBold)
            color: Theme.ink
            Layout.fillWidth: true
        }
        StateText {
            visible: reviewRow.caption.length > 0
            text: reviewRow.caption
            font: Theme.uiSmall
            Layout.fillWidth: true
        }
        Disclosure {
            id: disclosure
            objectName: reviewRow.objectName + ".why"
            title: reviewRow.whyTitle
            titleFont: Theme.rounded(13, Font.Bold)
            Layout.fillWidth: true
            ColumnLayout {
                id: whyBody
                spacing: 7
                Layout.fillWidth: true
                Layout.topMargin: 1
            }
        }
        Flow {
            spacing: 7
            Layout.fillWidth: true
            Repeater {
                model: BeliefReviewRules.correctionButtons(reviewRow.proposal)
                BeliefCorrectionButton {
                    required property var modelData
                    objectName: reviewRow.objectName + "." + modelData.key
                    text: modelData.title
                    destructive: modelData.destructive
                    onClicked: reviewRow.corrected(modelData.action)
                }
            }
        }
    }
}
