pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Abrinak

// The app's text field: filled white, radius 16; border 1 in the outline colour,
// 1.8 primary when focused, 1 error colour with an error and 1.8 when focused with
// an error; inset 18 by 16; a muted label that floats (primary, weight 600) onto
// the border at the start side, a faint hint, the error text (error colour 12)
// under the field, and muted prefix/suffix icons.
TextField {
    id: root

    /// Label shown inside the empty field (translated).
    property string label
    /// Hint shown while the field is empty and the label has floated (translated).
    property string hint
    /// Error shown under the field; empty for none.
    property string errorText
    /// The label floats above the text when the field has focus or text; false
    /// shows it inside the empty field only.
    property bool floatingLabel: true
    property bool translate: true
    /// Material icon names of the prefix and suffix icons (optional).
    property string prefixIcon
    property string suffixIcon
    /// A trailing control (for example a visibility toggle) in place of suffixIcon.
    property Component suffix
    /// Turns Persian and Arabic-Indic digits into Latin ones on every edit and
    /// puts the cursor at the end.
    property bool englishDigits: false
    /// Numbers and addresses: the typed text runs left to right from the left
    /// edge, while the label, icons and error keep the page's direction.
    property bool textLeftToRight: false
    property real radius: Theme.radiusField
    property color fillColor: Theme.surface

    readonly property bool hasError: errorText.length > 0
    readonly property bool empty: text.length === 0 && preeditText.length === 0
    readonly property bool labelFloats: floatingLabel && label.length > 0 && (activeFocus || !empty)
    readonly property real _errorSpace: hasError ? errorLine.implicitHeight + 6 : 0
    readonly property real _startSpace: prefixIcon.length > 0 ? 12 + Theme.iconSize + 12 : 18
    readonly property real _endSpace: suffixLoader.item ? (suffixLoader.item as Item).width + 12 + 6
                                                        : (suffixIcon.length > 0 ? 12 + Theme.iconSize + 12 : 18)

    /// What screen readers read: the label (or the hint) unless given.
    property string accessibleName: _t(label.length > 0 ? label : hint)
    Accessible.name: accessibleName
    Accessible.description: hasError ? _t(errorText) : ""
    // The error is the field's description and marks it invalid; a password is
    // never handed out (Qt 6.4 gives its text as the value).
    AccessibleControl {
        role: Accessible.EditableText
        name: root.accessibleName
        description: root.hasError ? root._t(root.errorText) : (root.labelFloats && root.hint.length > 0 ? root._t(root.hint) : "")
        invalid: root.hasError
        secret: root.echoMode !== TextInput.Normal
        editable: !root.readOnly
    }

    function _t(s: string): string {
        return translate ? App.trans(s) : s;
    }

    // Paddings are physical; the icons' anchors follow the page's direction, so the
    // text area does too (in a right-to-left page the prefix icon is at the right).
    leftPadding: LayoutMirroring.enabled ? _endSpace : _startSpace
    rightPadding: LayoutMirroring.enabled ? _startSpace : _endSpace
    topPadding: Theme.spacingLarge
    bottomPadding: 16 + _errorSpace
    leftInset: 0
    rightInset: 0
    topInset: 0
    bottomInset: _errorSpace
    implicitWidth: 280
    implicitHeight: Math.max(56, contentHeight + 32) + _errorSpace
    verticalAlignment: TextInput.AlignVCenter
    // The alignment is mirrored in a right-to-left page; the start side there is the right.
    horizontalAlignment: textLeftToRight && LayoutMirroring.enabled ? TextInput.AlignRight : TextInput.AlignLeft
    font.family: Theme.fontFamily
    font.pixelSize: 16
    color: enabled ? Theme.mainText : Theme.faintText
    selectionColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.3)
    selectedTextColor: Theme.mainText
    placeholderText: ""
    hoverEnabled: true

    onTextEdited: {
        if (!englishDigits)
            return;
        const normal = App.toEnglishDigits(text);
        if (normal !== text)
            text = normal;
        cursorPosition = text.length;
    }

    background: Rectangle {
        radius: root.radius
        color: root.fillColor
        border.width: root.activeFocus ? Theme.fieldBorderFocused : Theme.fieldBorder
        border.color: root.hasError ? Theme.error : root.activeFocus ? Theme.primary : Theme.outline
    }

    // The label inside the empty field, or floated onto the top border.
    Item {
        id: labelBox
        visible: root.label.length > 0 && (root.labelFloats || root.empty)
        anchors.left: parent.left
        anchors.leftMargin: root.labelFloats ? 12 : root._startSpace
        y: root.labelFloats ? -labelText.implicitHeight / 2 : (root.height - root._errorSpace - labelText.implicitHeight) / 2
        width: labelText.implicitWidth + (root.labelFloats ? 8 : 0)
        height: labelText.implicitHeight
        // Cuts the border line under the floating label.
        Rectangle {
            visible: root.labelFloats
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 3
            color: root.fillColor
        }
        Text {
            id: labelText
            objectName: "fieldLabel"
            anchors.centerIn: parent
            text: root._t(root.label)
            font.family: Theme.fontFamily
            font.pixelSize: root.labelFloats ? 12 : 14
            font.weight: root.labelFloats ? 600 : Font.Normal
            color: root.labelFloats ? (root.hasError ? Theme.error : root.activeFocus ? Theme.primary : Theme.mutedText)
                                    : Theme.mutedText
        }
    }

    Text {
        id: hintText
        visible: root.empty && root.hint.length > 0 && (root.labelFloats || root.label.length === 0)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root._startSpace
        anchors.rightMargin: root._endSpace
        y: (root.height - root._errorSpace - implicitHeight) / 2
        text: root._t(root.hint)
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.faintText
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }

    MaterialIcon {
        objectName: "prefixIcon"
        visible: root.prefixIcon.length > 0
        name: root.prefixIcon
        color: root.hasError ? Theme.error : Theme.mutedText
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingMedium
        y: (root.height - root._errorSpace - height) / 2
    }

    MaterialIcon {
        visible: !root.suffix && root.suffixIcon.length > 0
        name: root.suffixIcon
        color: Theme.mutedText
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMedium
        y: (root.height - root._errorSpace - height) / 2
    }

    Loader {
        id: suffixLoader
        sourceComponent: root.suffix
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingCompact
        y: (root.height - root._errorSpace - height) / 2
    }

    AppText {
        id: errorLine
        visible: root.hasError
        source: root.errorText
        translate: root.translate
        singleLine: false
        textStyle: Theme.style(12, 400, Theme.error)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingLarge
        anchors.rightMargin: Theme.spacingLarge
        anchors.bottom: parent.bottom
    }
}
