#pragma once
// Pictures a hostile backend may send, for the picture tests and the fuzz seeds.
#include <QByteArray>
#include <QString>

/// A valid black-and-white PNG of the given size: a few tens of kilobytes that
/// decode to width × height pixels (a "decompression bomb" when large).
QByteArray pngOfSize(int width, int height);
/// An SVG of 40 × 40 whose only content is an <image> naming `href` (a local file,
/// say), over the whole picture.
QByteArray svgShowing(const QString &href);
