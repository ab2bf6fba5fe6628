pragma Singleton
import QtQuick

// The app's one look: a light theme with a violet primary colour.
QtObject {
    // Palette ("on primary" and "on error" are textOnPrimary / textOnError: QML
    // reads a property named onX as a signal handler)
    readonly property color primary: "#6E4BC3"
    readonly property color textOnPrimary: "#FFFFFF"
    readonly property color secondary: "#8A5DE2"
    readonly property color surface: "#FFFFFF"
    readonly property color mainText: "#211C29"
    readonly property color mutedText: "#716B78"
    readonly property color faintText: "#9B96A2"
    readonly property color surfaceHighest: "#F0EBF7"
    readonly property color selectionTint: "#EDE7FA"
    readonly property color outline: "#E5DFEA"
    readonly property color error: "#D64545"
    readonly property color textOnError: "#FFFFFF"
    readonly property color background: "#F9F6FC"
    /// Colour of body text (the body medium style): dialog contents, the "لغو" button.
    readonly property color bodyText: mutedText

    // Fonts
    readonly property string fontFamily: "Vazirmatn"
    readonly property string textFontFamily: "IranYekan"
    readonly property string iconFontFamily: "Material Icons"

    // Text styles: size, weight (colour per role above)
    readonly property int displayLarge: 32
    readonly property int displayMedium: 28
    readonly property int displaySmall: 24
    readonly property int headlineLarge: 22
    readonly property int headlineMedium: 20
    readonly property int headlineSmall: 18
    readonly property int titleLarge: 18
    readonly property int titleMedium: 16
    readonly property int titleSmall: 14
    readonly property int bodyLarge: 16
    readonly property int bodyMedium: 14
    readonly property int bodySmall: 12
    readonly property int labelLarge: 14
    readonly property int labelMedium: 12
    readonly property int labelSmall: 11

    // Complete text styles (family, size, weight, colour); a style without a
    // colour inherits the colour of where it is used.
    function style(size: int, weight: int, color: var): var {
        return { family: fontFamily, size: size, weight: weight, color: color, lineHeight: 1.0 };
    }
    readonly property var displayLargeStyle: style(displayLarge, 700, mainText)
    readonly property var displayMediumStyle: style(displayMedium, 700, mainText)
    readonly property var displaySmallStyle: style(displaySmall, 700, mainText)
    readonly property var headlineLargeStyle: style(headlineLarge, 700, mainText)
    readonly property var headlineMediumStyle: style(headlineMedium, 700, mainText)
    readonly property var headlineSmallStyle: style(headlineSmall, 700, mainText)
    readonly property var titleLargeStyle: style(titleLarge, 600, mainText)
    readonly property var titleMediumStyle: style(titleMedium, 600, mainText)
    readonly property var titleSmallStyle: style(titleSmall, 600, mainText)
    readonly property var bodyLargeStyle: style(bodyLarge, 400, mainText)
    readonly property var bodyMediumStyle: style(bodyMedium, 400, mutedText)
    readonly property var bodySmallStyle: style(bodySmall, 400, faintText)
    readonly property var labelLargeStyle: style(labelLarge, 600, undefined)
    readonly property var labelMediumStyle: style(labelMedium, 500, undefined)
    readonly property var labelSmallStyle: style(labelSmall, 500, undefined)

    // Shapes
    readonly property int radiusField: 16
    readonly property int radiusButton: 16
    readonly property int radiusCard: 16
    readonly property int radiusDialog: 24
    readonly property int radiusChip: 12
    readonly property int radiusFab: 20
    readonly property int buttonHeight: 54

    // Sizes of controls
    readonly property int iconSize: 24
    readonly property int appBarHeight: 56
    readonly property int bottomBarHeight: 72
    readonly property int bottomSheetMaxWidth: 640
    readonly property int fieldBorder: 1
    readonly property real fieldBorderFocused: 1.8
    readonly property int dialogElevation: 8
    readonly property int snackBarDuration: 4000
    readonly property color barrier: Qt.rgba(0, 0, 0, 0.54)
}
