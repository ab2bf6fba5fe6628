pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// An entry's shareable link: expiry, password, edit and download rights, and a
// footer to copy, share, delete and create or update the link.
// Route arguments: {entryId, entry}; an entry the cache does not know is kept there.
Page {
    id: page
    // The page's name for screen readers: its title.
    Accessible.name: link.entryName + "، " + App.trans("لینک قابل اشتراک گذاری")
    property var routeArguments
    objectName: "ShareableLinkScreen"
    background: Rectangle { color: Theme.background }

    ShareableLinkState {
        id: link
        entryId: page.routeArguments && page.routeArguments.entryId ? Number(page.routeArguments.entryId) : 0
        routeEntry: page.routeArguments ? page.routeArguments.entry : undefined
    }

    header: SharingAppBar {
        title: link.entryName
        subtitle: App.trans("لینک قابل اشتراک گذاری")
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ResponsiveBody {
            width: scroller.width
            height: body.implicitHeight + 32
            maxWidth: 760

            Column {
                id: body
                objectName: "linkForm"
                anchors.margins: Theme.spacingLarge
                spacing: 0
                // Until the first fetch ends the body is empty.
                visible: link.fetched

                // ExpirationFormField
                LinkOptionBlock {
                    objectName: "expiry"
                    width: parent.width
                    title: "انقضا لینک"
                    checked: link.expiryChecked
                    onToggled: (value) => link.toggleExpirationEnabled(value)
                }
                AppTextField {
                    id: expiryField
                    objectName: "expiryField"
                    width: parent.width
                    visible: link.expiryEnabled
                    readOnly: true
                    label: "لینک معتبر است تا"
                    floatingLabel: false
                    text: link.expiryText
                    suffixIcon: "calendar_today"
                    Accessible.role: Accessible.ComboBox
                    function openPicker() {
                        link.openPicker();
                        picker.open();
                    }
                    // A read-only field still takes the press itself: open on its release.
                    onReleased: openPicker()
                    Keys.onReturnPressed: openPicker()
                    Keys.onSpacePressed: openPicker()
                }
                Item { width: 1; height: 25 }
                AppDivider { width: parent.width }

                // PasswordFormField
                LinkOptionBlock {
                    objectName: "password"
                    width: parent.width
                    title: "نیازمند رمز"
                    checked: link.passwordChecked
                    onToggled: (value) => link.togglePasswordEnabled(value)
                }
                AppTextField {
                    id: passwordField
                    objectName: "passwordField"
                    width: parent.width
                    visible: link.passwordEnabled
                    echoMode: TextInput.Password
                    label: "رمز جدید خود را وارد نمایید."
                    floatingLabel: false
                    textLeftToRight: true
                    // Always empty when shown: the saved password is never known here.
                    onVisibleChanged: if (visible) text = ""
                    onTextEdited: link.setPassword(text)
                    Keys.onReturnPressed: nextItemInFocusChain(true).forceActiveFocus()
                    Connections {
                        target: link
                        function onPasswordMissing() { passwordField.forceActiveFocus(); }
                    }
                }
                Item { width: 1; height: 25 }
                AppDivider { width: parent.width }

                // AllowEditingField
                LinkOptionBlock {
                    objectName: "allowEdit"
                    width: parent.width
                    title: "اجازه ویرایش"
                    explanation: "آیا افرادی که لینک دارند میتوانند این مورد را تغییر دهند؟"
                    checked: link.allowEdit
                    onToggled: (value) => link.setAllowEdit(value)
                }
                Item { width: 1; height: 25 }
                AppDivider { width: parent.width }

                // AllowDownloadFormField
                LinkOptionBlock {
                    objectName: "allowDownload"
                    width: parent.width
                    title: "اجازه دانلود"
                    explanation: "آیا افرادی که لینک دارند میتوانند این مورد را دانلود کنند؟"
                    checked: link.allowDownload
                    onToggled: (value) => link.setAllowDownload(value)
                }
            }
        }
    }

    JalaliDatePicker {
        id: picker
        model: link.picker
        onAccepted: link.acceptPickedDate()
        onRejected: link.cancelPicker()
    }

    // ShareableLinkFooter
    footer: ResponsiveBody {
        implicitHeight: 52
        maxWidth: 760
        Rectangle {
            color: Theme.background
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: Theme.outline
            }
            ProgressStrip {
                objectName: "linkProgress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                running: link.loading
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacingSmall
                anchors.rightMargin: Theme.spacingSmall
                spacing: Theme.spacingXSmall
                IconButton {
                    objectName: "copyLinkButton"
                    iconName: "content_copy"
                    tooltip: "کپی به حافظه"
                    enabled: link.hasLink
                    onClicked: link.copyToClipboard()
                }
                IconButton {
                    objectName: "shareLinkButton"
                    iconName: "share"
                    tooltip: "اشتراک گذاری"
                    enabled: link.hasLink
                    onClicked: link.share()
                }
                IconButton {
                    objectName: "deleteLinkButton"
                    iconName: "delete_outline"
                    tooltip: "حذف"
                    enabled: link.hasLink
                    onClicked: link.deleteLinkAction()
                }
                Item { Layout.fillWidth: true }
                RaisedButton {
                    objectName: "submitLinkButton"
                    text: link.submitLabel
                    translate: false
                    fillWidth: false
                    minimumHeight: 40
                    topPadding: Theme.spacingSmall
                    bottomPadding: Theme.spacingSmall
                    enabled: !link.loading
                    onClicked: link.submit()
                }
            }
        }
    }
}
