pragma Singleton
import QtQuick
import Abrinak

// The app's one look: a violet primary colour on light or dark surfaces (the
// colours come from ThemeColors, which follows the theme preference and, for
// "system", the desktop's colour scheme).
QtObject {
    readonly property bool dark: ThemeColors.dark
    // Palette ("on primary" and "on error" are textOnPrimary / textOnError: QML
    // reads a property named onX as a signal handler)
    readonly property color primary: ThemeColors.primary
    readonly property color textOnPrimary: ThemeColors.textOnPrimary
    readonly property color secondary: ThemeColors.secondary
    readonly property color surface: ThemeColors.surface
    readonly property color mainText: ThemeColors.mainText
    readonly property color mutedText: ThemeColors.mutedText
    readonly property color faintText: ThemeColors.faintText
    readonly property color surfaceHighest: ThemeColors.surfaceHighest
    readonly property color selectionTint: ThemeColors.selectionTint
    readonly property color outline: ThemeColors.outline
    readonly property color error: ThemeColors.error
    readonly property color textOnError: ThemeColors.textOnError
    readonly property color background: ThemeColors.background
    /// The brand's violet under white text (brand panel, greeting card).
    readonly property color brand: ThemeColors.brand
    readonly property color textOnBrand: ThemeColors.textOnBrand
    /// Snack bars and tooltips: the main text's colour as a surface.
    readonly property color inverseSurface: ThemeColors.inverseSurface
    readonly property color inverseText: ThemeColors.inverseText
    readonly property color success: ThemeColors.success
    /// A wash over a surface under the pointer or a press (black on light, white on dark).
    readonly property color hoverWash: dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color pressWash: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.10)
    /// The previews' stage: black whatever the appearance.
    readonly property color previewBackground: ThemeColors.previewBackground
    readonly property color previewText: ThemeColors.previewText
    readonly property color previewMutedText: ThemeColors.previewMutedText
    readonly property color previewPanel: ThemeColors.previewPanel
    readonly property color previewOverlay: ThemeColors.previewOverlay
    readonly property color previewOutline: ThemeColors.previewOutline
    /// The primary colour at an opacity (selection washes, hovered segments).
    function primaryAlpha(alpha: real): color {
        return Qt.rgba(primary.r, primary.g, primary.b, alpha);
    }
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
    /// The dimming behind the loading overlay and the date picker.
    readonly property color barrier: ThemeColors.barrier
    readonly property color dialogBarrier: Qt.rgba(0, 0, 0, dark ? 0.6 : 0.5)
    readonly property color sheetBarrier: Qt.rgba(0, 0, 0, dark ? 0.55 : 0.4)
}
