import QtQuick
import QtQuick.Controls
import Abrinak

// What every labelled button of the app shares (RaisedButton, OutlinedButton,
// AppTextButton): the label, translated unless `translate` is false, with
// `:name` replacements; an optional icon before it; the name screen readers read
// (the label unless `accessibleName` says otherwise) with the button role and a
// press action; and Return and Enter pressing it as Space does.
Button {
    id: root
    property bool translate: true
    property var replacements
    /// Material icon name shown before the label (optional).
    property string iconName
    property real iconSize: 20
    property color textColor: Theme.primary
    readonly property string shownLabel: translate ? App.trans(text, replacements === undefined ? null : replacements) : text
    /// What screen readers read; the label by default.
    property string accessibleName: shownLabel
    property string accessibleDescription
    /// False while the button takes no press without looking disabled (loading).
    property bool acceptsPress: enabled

    /// Presses the button as a click does (Return, Enter, a screen reader's press).
    function activate() {
        if (!acceptsPress)
            return;
        if (checkable)
            toggle();
        clicked();
    }

    leftInset: 0
    rightInset: 0
    topInset: 0
    bottomInset: 0
    font.family: Theme.fontFamily
    font.pixelSize: 14
    font.weight: 600
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()

    AccessibleControl {
        role: Accessible.Button
        name: root.accessibleName
        description: root.accessibleDescription
        checkable: root.checkable
        checked: root.checked
        pressable: true
        onPressAction: root.activate()
    }

    readonly property color _labelColor: enabled ? textColor : Theme.faintText

    // No id inside: an id makes the item at once, and a button that brings its own
    // (RaisedButton) would make this one first for nothing.
    contentItem: Row {
        spacing: Theme.spacingCompact
        MaterialIcon {
            visible: root.iconName.length > 0
            name: root.iconName
            size: root.iconSize
            color: root._labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: text.length > 0
            text: root.shownLabel
            font: root.font
            color: root._labelColor
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
        }
    }
}
