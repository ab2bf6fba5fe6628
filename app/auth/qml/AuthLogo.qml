import QtQuick
import Abrinak

// The logo: the light picture on a dark background (the brand panel) or when the
// app draws in its dark colours, the dark one otherwise.
Image {
    property real logoHeight: 90
    /// Drawn on a dark surface (the brand panel): the light picture.
    property bool darkSurface: false
    readonly property bool lightVariant: darkSurface || Theme.dark

    source: lightVariant ? "qrc:/assets/logos/logo-light.png" : "qrc:/assets/logos/logo-dark.png"
    height: logoHeight
    fillMode: Image.PreserveAspectFit
    sourceSize.height: logoHeight * 2
    smooth: true
    mipmap: true
}
