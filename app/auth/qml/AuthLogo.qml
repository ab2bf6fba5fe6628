import QtQuick
import Abrinak

// The logo: the light picture on a dark background (the brand panel) or when the
// app draws in its dark colours, the dark one otherwise.
Image {
    property real logoHeight: 90
    property bool onDark: false
    readonly property bool lightVariant: onDark || Theme.dark

    source: lightVariant ? "qrc:/assets/logos/logo-light.png" : "qrc:/assets/logos/logo-dark.png"
    height: logoHeight
    fillMode: Image.PreserveAspectFit
    sourceSize.height: logoHeight * 2
    smooth: true
    mipmap: true
}
