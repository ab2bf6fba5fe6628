pragma Singleton
import QtQuick

// The app's one look: a light theme with a violet primary colour.
QtObject {
    // Palette
    readonly property color primary: "#6E4BC3"
    readonly property color onPrimary: "#FFFFFF"
    readonly property color secondary: "#8A5DE2"
    readonly property color surface: "#FFFFFF"
    readonly property color mainText: "#211C29"
    readonly property color mutedText: "#716B78"
    readonly property color faintText: "#9B96A2"
    readonly property color surfaceHighest: "#F0EBF7"
    readonly property color selectionTint: "#EDE7FA"
    readonly property color outline: "#E5DFEA"
    readonly property color error: "#D64545"
    readonly property color onError: "#FFFFFF"
    readonly property color background: "#F9F6FC"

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

    // Shapes
    readonly property int radiusField: 16
    readonly property int radiusButton: 16
    readonly property int radiusCard: 16
    readonly property int radiusDialog: 24
    readonly property int radiusChip: 12
    readonly property int radiusFab: 20
    readonly property int buttonHeight: 54
}
