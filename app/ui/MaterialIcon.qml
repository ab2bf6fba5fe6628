import QtQuick
import Abrinak

// A glyph of the Material Icons font named by its ligature ("lock_outline",
// "arrow_back"). The "_outlined" suffix used for outlined variants maps to the
// glyph of the base font, which has no separate outlined face.
Text {
    id: root
    /// The icon name (ligature).
    property string name
    property real size: Theme.iconSize

    // The one name whose glyph differs from its base name; a plain expression,
    // as icons are many (a lookup table would be an object per icon).
    text: name === "folder_outlined" ? "folder_open" : name.endsWith("_outlined") ? name.slice(0, -9) : name
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    color: Theme.mainText
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    textFormat: Text.PlainText
    // A glyph, not text: its ligature is never read out as a name.
    Accessible.ignored: true
}
