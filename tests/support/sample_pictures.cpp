/*
 * Builds a blank PNG from its chunks and an SVG that links to another image. The PNG's pixels are
 * all zero and compress well, so even large dimensions give a small file.
 */
#include "support/sample_pictures.h"

#include <QtEndian>

#include <array>

namespace {
quint32 crc32(const QByteArray &bytes)
{
    // Built once, on the first call, and shared by later ones.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    // The length counts the data alone, while the checksum covers the type as well.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}
} // namespace

// Rows round up to whole bytes: a width of 10 gives 1 + 17 / 8 = 3 bytes.
QByteArray pngOfSize(int width, int height)
{
    // 1 bit per pixel, grey: each row is a filter byte and width / 8 bytes of zeros.
    const QByteArray raw(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    // The explicit 5 is needed because the zero bytes would otherwise end the string early.
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height)) + QByteArray("\x01\x00\x00\x00\x00", 5);
    // qCompress writes the length first, then a zlib stream: what IDAT holds.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(raw, 9).mid(4))
           + chunk("IEND", {});
}

// The href goes in unescaped, so it must already be valid inside an XML attribute.
QByteArray svgShowing(const QString &href)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"40\">"
                          "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" xlink:href=\"%1\"/></svg>")
        .arg(href)
        .toUtf8();
}
