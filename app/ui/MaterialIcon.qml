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

    readonly property var aliases: ({
        "folder_outlined": "folder_open",
        "share_outlined": "share",
        "sms_outlined": "sms",
        "person_outline": "person_outline",
        "offline_pin": "offline_pin",
        "more_vert": "more_vert"
    })

    text: aliases[name] !== undefined ? aliases[name]
                                      : (name.endsWith("_outlined") ? name.slice(0, -9) : name)
    font.family: Theme.iconFontFamily
    font.pixelSize: size
    color: Theme.mainText
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
