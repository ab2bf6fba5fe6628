/*
 * Paints numbered lines of text with QPainter into a PDF held in memory.
 */
#include "support/sample_pdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QByteArray makePdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and then the writer, which completes the PDF before
        // the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dpi one unit is one point, so the last baseline is at 40 + 49 * 15 = 775, short of
        // A4's 842.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        for (int i = 1; i <= pages; ++i) {
            // The writer starts out with its first page.
            if (i > 1)
                writer.newPage();
            // A page with some text on it, as a report would have.
            for (int line = 0; line < 50; ++line)
                painter.drawText(40, 40 + line * 15,
                                 QStringLiteral("Page %1, line %2: the quick brown fox jumps over the lazy dog")
                                     .arg(i)
                                     .arg(line));
        }
    }
    return buffer.data();
}
