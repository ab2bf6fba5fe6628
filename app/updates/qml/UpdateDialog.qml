pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// The update dialog: versions, size, release notes, download progress and the
// skip, later and update buttons. It follows the update checker while it shows;
// a required update cannot be dismissed.
AppDialog {
    id: root
    objectName: "updateDialog"
    readonly property bool required: UpdateState.required
    readonly property bool busy: UpdateState.downloading || UpdateState.verifying

    /// Digits as Persian digits; a version reads left to right, a size as the sentence does.
    function shownValue(value: string, leftToRight: bool): string {
        const persian = value.replace(/[0-9]/g, d => String.fromCharCode(0x06F0 + Number(d)));
        return (leftToRight ? "\u2066" : "\u2068") + persian + "\u2069";
    }

    closePolicy: required ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    onClosed: UpdateState.dialogClosed()
    Connections {
        target: UpdateState
        function onDialogCloseRequested() { root.close(); }
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        spacing: Theme.spacingSnug

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "system_update"
            size: 48
            color: Theme.primary
        }
        AppText {
            Layout.fillWidth: true
            source: root.required ? "بهروزرسانی ضروری" : "نسخه جدید در دسترس است"
            align: Text.AlignHCenter
            textStyle: Theme.style(20, 700, Theme.mainText)
        }
        // Fixed items only, no Repeater: the dialog exists while closed, and a layout
        // outside the window is never polished, so rows a Repeater replaced then (a
        // check that brings a new version or new notes) stayed in the layout's list
        // after they were deleted, and the next resize of the window laid out freed items.
        AppText {
            Layout.fillWidth: true
            source: App.trans("نسخه فعلی") + ": " + root.shownValue(UpdateState.currentVersion, true)
            translate: false
            color: Theme.mainText
        }
        AppText {
            Layout.fillWidth: true
            source: App.trans("نسخه جدید") + ": " + root.shownValue(UpdateState.latestVersion, true)
            translate: false
            color: Theme.mainText
        }
        AppText {
            objectName: "updateFileSize"
            Layout.fillWidth: true
            visible: UpdateState.directDownload && UpdateState.fileSize >= 0
            source: UpdateState.fileSize >= 0 ? App.trans("حجم فایل") + ": " + root.shownValue(App.sizeText(UpdateState.fileSize), false) : ""
            translate: false
            color: Theme.mainText
        }
        AppText {
            Layout.fillWidth: true
            visible: root.required
            source: "برای ادامه استفاده از برنامه، نصب این نسخه الزامی است."
            singleLine: false
            color: Theme.error
        }
        AppText {
            Layout.fillWidth: true
            visible: UpdateState.releaseNotes.length > 0
            source: "تغییرات این نسخه:"
            textStyle: Theme.titleSmallStyle
        }
        AppText {
            objectName: "updateNotes"
            Layout.fillWidth: true
            visible: UpdateState.releaseNotes.length > 0
            source: UpdateState.releaseNotes.map(note => "• " + note).join("\n")
            translate: false
            singleLine: false
            color: Theme.bodyText
        }
        ProgressBar {
            objectName: "updateProgress"
            Layout.fillWidth: true
            visible: root.busy
            from: 0
            to: 1
            value: UpdateState.downloadProgress
            indeterminate: UpdateState.verifying
        }
        AppText {
            Layout.fillWidth: true
            visible: root.busy
            source: UpdateState.verifying
                    ? App.trans("در حال بررسی فایل...")
                    : App.trans("در حال دانلود ") + Math.floor(UpdateState.downloadProgress * 100) + "%"
            translate: false
            color: Theme.bodyText
        }
        AppText {
            objectName: "updateNotice"
            Layout.fillWidth: true
            visible: UpdateState.installNotice.length > 0 && !root.busy
            source: UpdateState.installNotice
            singleLine: false
            color: Theme.bodyText
        }
        AppText {
            objectName: "updateError"
            Layout.fillWidth: true
            visible: UpdateState.downloadFailed
            source: UpdateState.downloadError
            singleLine: false
            color: Theme.error
        }
    }

    footer: Item {
        LayoutMirroring.enabled: root.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: buttons.implicitHeight + 32
        Flow {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacingRoomy
            anchors.rightMargin: Theme.spacingRoomy
            spacing: Theme.spacingSmall
            AppTextButton {
                objectName: "updateSkip"
                visible: UpdateState.canSkip
                enabled: !root.busy
                text: "رد کردن این نسخه"
                textColor: Theme.bodyText
                onClicked: {
                    UpdateState.skipCurrentVersion();
                    root.close();
                }
            }
            AppTextButton {
                objectName: "updateLater"
                visible: !root.required
                text: "بعداً"
                onClicked: root.close()
            }
            RaisedButton {
                objectName: "updateMain"
                fillWidth: false
                minimumHeight: 44
                topPadding: Theme.spacingSnug
                bottomPadding: Theme.spacingSnug
                enabled: !root.busy
                iconName: UpdateState.downloadCompleted ? "install_desktop" : "download"
                text: UpdateState.downloadCompleted ? "نصب"
                    : UpdateState.downloadFailed ? "تلاش مجدد" : "بهروزرسانی"
                onClicked: UpdateState.runMainAction()
            }
        }
    }
}
