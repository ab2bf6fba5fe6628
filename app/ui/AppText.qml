import QtQuick
import Abrinak

// The app's text element: translated through App.trans with ":name" placeholders,
// in the font "IranYekan" unless a complete style is given. Text that does not fit
// fades out at its end; an absent text shows as empty.
Item {
    id: root

    /// The text to show, before translation.
    property var source
    property bool translate: true
    /// Placeholder name to value, applied in property order (only when translating).
    property var replacements
    property bool capitalize: false
    /// The whole text in upper case (after capitalize).
    property bool uppercase: false
    /// No wrapping when true; wraps over several lines when false.
    property bool singleLine: true
    /// Font size, weight and line height factor; negative means the default.
    property real size: -1
    property int weight: -1
    property real lineHeightFactor: -1
    property color color: Theme.mainText
    /// Alignment in start/end terms: Text.AlignLeft is the start side (mirrored
    /// right to left), Text.AlignRight the end, Text.AlignHCenter centres.
    property int align: Text.AlignLeft
    property int verticalAlign: Text.AlignVCenter
    /// A complete style ({family, size, weight, color, lineHeight}, as Theme's
    /// *Style values); when given, size, weight, colour and line height are ignored
    /// and its family is used. A style without a colour keeps `color`.
    property var textStyle
    /// Wrapped text: at most this many lines (the last one fades when cut).
    property int maximumLineCount: 2147483647
    /// Read by screen readers as a text of its own; false where a control
    /// already reads it in its name or description (rows, buttons).
    property bool readable: true
    /// A heading (page, section or dialog title) for screen readers.
    property bool heading: false

    /// The text as shown (translated, placeholders filled).
    readonly property string text: {
        if (source === undefined || source === null)
            return "";
        let t = String(source);
        if (translate)
            t = App.trans(t, replacements === undefined ? null : replacements);
        if (capitalize)
            t = App.capitalize(t);
        if (uppercase)
            t = t.toUpperCase();
        return t;
    }
    readonly property alias font: label.font
    readonly property alias lineCount: label.lineCount
    readonly property alias contentWidth: label.contentWidth
    readonly property alias contentHeight: label.contentHeight
    readonly property color effectiveColor: textStyle && textStyle.color !== undefined ? textStyle.color : color
    /// True while the text does not fit its box; it is drawn faded then.
    readonly property bool overflowing: text.length > 0
        && (singleLine ? label.implicitWidth > width + 0.5
                       : (label.truncated || label.implicitHeight > height + 0.5))

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    baselineOffset: label.baselineOffset
    Accessible.role: heading ? Accessible.Heading : Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !readable || text.length === 0

    Text {
        id: label
        anchors.fill: parent
        visible: !root.overflowing
        text: root.text
        textFormat: Text.PlainText
        wrapMode: root.singleLine ? Text.NoWrap : Text.Wrap
        maximumLineCount: root.singleLine ? 1 : root.maximumLineCount
        horizontalAlignment: root.align
        verticalAlignment: root.verticalAlign
        color: root.effectiveColor
        font.family: root.textStyle && root.textStyle.family ? root.textStyle.family : Theme.textFontFamily
        font.pixelSize: root.textStyle && root.textStyle.size ? root.textStyle.size
                                                               : (root.size > 0 ? root.size : Theme.bodyMedium)
        font.weight: root.textStyle && root.textStyle.weight ? root.textStyle.weight
                                                              : (root.weight > 0 ? root.weight : Font.Normal)
        lineHeightMode: Text.ProportionalHeight
        lineHeight: root.textStyle && root.textStyle.lineHeight ? root.textStyle.lineHeight
                                                                 : (root.lineHeightFactor > 0 ? root.lineHeightFactor : 1.0)
    }

    TextFade {
        anchors.fill: parent
        visible: root.overflowing
        text: root.text
        font: label.font
        color: root.effectiveColor
        wrap: !root.singleLine
        lineHeight: label.lineHeight
        rightToLeftLayout: root.LayoutMirroring.enabled
        fadeLength: Math.max(12, label.font.pixelSize * 2)
    }
}
