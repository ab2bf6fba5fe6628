import QtQuick
import QtQuick.Controls
import Abrinak

// A check box row titled in the title style, with an optional explanation under
// it. `checked` follows the state: a tick the state does not take springs back.
Column {
    id: root
    /// Untranslated title and explanation.
    property string title
    property string explanation
    property bool checked: false
    signal toggled(bool checked)

    spacing: Theme.spacingTiny

    AppCheckBox {
        id: box
        objectName: root.objectName + "Box"
        width: parent.width
        text: root.title
        font.pixelSize: Theme.titleMedium
        font.weight: 600
        checked: root.checked
        Accessible.description: root.explanation.length > 0 ? App.trans(root.explanation) : ""
        onToggled: {
            const value = checked;
            checked = Qt.binding(() => root.checked);
            root.toggled(value);
        }
    }
    AppText {
        visible: root.explanation.length > 0
        width: parent.width
        source: root.explanation
        singleLine: false
        textStyle: Theme.bodyMediumStyle
    }
}
