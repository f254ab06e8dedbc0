import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Ui
import Velmora.App

// The form that stores a watch-only wallet: name, network, public address and the optional
// read after adding. Checking is the controller's; the field says at once why an address is
// refused, and a pasted address loses the spaces and line breaks around it.
FrostedCard {
    id: card
    required property WalletPageState page
    readonly property WalletFacet wallet: page.wallet
    readonly property string addressProblem: wallet.addressProblem(page.walletAddress, page.walletNetwork)

    objectName: "addWalletCard"
    implicitHeight: form.implicitHeight + padding * 2
    Accessible.role: Accessible.Form
    Accessible.name: qsTr("Add a watch-only wallet")

    component FieldLabel: Text {
        textFormat: Text.PlainText
        font.family: Theme.roundedFamily
        font.pixelSize: 11
        font.weight: Font.Bold
        font.capitalization: Font.AllUppercase
        color: Theme.mutedInk
    }

    Connections {
        target: card.page
        function onAddWalletRequested() {
            // Once laid out: a form made by this request has no place on the page yet.
            Qt.callLater(() => {
                ViewRules.bringIntoView(card)
                nameField.forceActiveFocus()
            })
        }
    }

    function addSecurely() {
        const added = wallet.addLocalWallet(page.walletName, page.walletAddress, page.walletNetwork)
        if (!added) return
        if (page.readsBalancesAfterAdding) wallet.readLocalWallet(added.id, WalletFacet.LocalWalletBalanceReadReason.afterAdding)
        page.walletAddress = ""
        page.readsBalancesAfterAdding = false
        page.showsAddWallet = false
    }

    ColumnLayout {
        id: form
        width: parent.width
        spacing: 17

        RowLayout {
            spacing: 13
            Layout.fillWidth: true
            Symbol {
                name: "plus.circle.fill"
                tint: Theme.accent
                size: 25
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    objectName: "addWalletTitle"
                    text: qsTr("Add a watch-only wallet")
                    textFormat: Text.PlainText
                    font: Theme.sectionTitle
                    color: Theme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    text: qsTr("Paste a public Stacks address. Never paste a seed phrase, private key, passkey, or recovery code here.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.uiSmall
                    color: Theme.mutedInk
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                }
            }
        }

        GridLayout {
            columns: Math.max(1, Math.min(2, Math.floor((width + 12) / 202)))
            // Takes the whole width: a layout's maximum otherwise follows its items'.
            Layout.maximumWidth: Infinity
            columnSpacing: 12
            rowSpacing: 12
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                Layout.preferredWidth: 190
                FieldLabel { text: "Wallet name" }
                TextField {
                    id: nameField
                    objectName: "walletNameField"
                    text: card.page.walletName
                    placeholderText: qsTr("My watch-only wallet")
                    font: Theme.rounded(13)
                    selectByMouse: true
                    Accessible.name: qsTr("Wallet name")
                    onTextEdited: card.page.walletName = text
                    Layout.fillWidth: true
                }
            }
            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                Layout.preferredWidth: 190
                FieldLabel { text: "Network" }
                RowLayout {
                    objectName: "walletNetworkPicker"
                    spacing: 0
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: qsTr("Network")
                    Layout.fillWidth: true
                    Repeater {
                        model: [{ raw: "mainnet", title: qsTr("Mainnet") }, { raw: "testnet", title: qsTr("Testnet") }]
                        WalletButton {
                            id: networkChoice
                            required property var modelData
                            readonly property bool chosen: card.page.walletNetwork === networkChoice.modelData.raw
                            objectName: "walletNetwork." + networkChoice.modelData.raw
                            text: networkChoice.modelData.title
                            checkable: true
                            checked: chosen
                            Accessible.role: Accessible.RadioButton
                            Accessible.checkable: true
                            Accessible.checked: chosen
                            textColor: chosen ? Theme.white : Theme.ink
                            fillColor: chosen ? Theme.ink : Qt.rgba(1, 1, 1, 0.88)
                            cornerRadius: 8
                            labelFont: Theme.rounded(12, Font.DemiBold)
                            onClicked: card.page.walletNetwork = networkChoice.modelData.raw
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            FieldLabel { text: "Public address" }
            TextField {
                id: addressField
                objectName: "walletAddressField"
                text: card.page.walletAddress
                placeholderText: "ST… or SP…"
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 13
                selectByMouse: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                Accessible.name: qsTr("Public address")
                Accessible.description: card.addressProblem
                // A pasted address arrives with the spaces and line breaks around it removed. The
                // field is bound again rather than assigned, so a reset of the page's value shows.
                onTextEdited: {
                    const trimmed = WalletRules.trimmedAddressInput(text)
                    card.page.walletAddress = trimmed
                    if (trimmed !== text) text = Qt.binding(() => card.page.walletAddress)
                }
                Keys.onReturnPressed: card.addSecurely()
                Layout.fillWidth: true
            }
            Text {
                objectName: "walletAddressProblem"
                visible: card.addressProblem.length > 0
                text: card.addressProblem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(11, Font.DemiBold)
                color: Theme.clay
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    text: qsTr("Read balances after adding")
                    textFormat: Text.PlainText
                    font: Theme.rounded(13, Font.Bold)
                    color: Theme.ink
                }
                Text {
                    text: qsTr("Optional. This sends the public address to Hiro once after the encrypted watch-only entry is saved.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.rounded(11, Font.DemiBold)
                    color: Theme.mutedInk
                    Layout.fillWidth: true
                }
            }
            Switch {
                objectName: "walletReadAfterAdding"
                checked: card.page.readsBalancesAfterAdding
                Accessible.role: Accessible.CheckBox
                Accessible.name: qsTr("Read balances after adding")
                Accessible.onPressAction: toggle()
                onToggled: card.page.readsBalancesAfterAdding = checked
            }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Symbol {
                name: "network"
                tint: Theme.mutedInk
                size: 12
            }
            Text {
                text: qsTr("Saving alone stays offline. Your public address is sent to Hiro only when you knowingly request a balance read.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.rounded(11, Font.DemiBold)
                color: Theme.mutedInk
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
            }
            WalletButton {
                objectName: "walletAddSecurely"
                text: qsTr("Add securely")
                textColor: Theme.white
                fillColor: Theme.accent
                strokeColor: "transparent"
                cornerRadius: 8
                onClicked: card.addSecurely()
            }
        }
    }
}
