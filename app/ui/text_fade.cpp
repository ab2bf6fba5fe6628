/*
 * Paints a text into an off-screen layer, thins the layer's alpha with a gradient and copies the
 * result to the item. The setters store a changed value and go through touch, which notifies
 * bindings and schedules a repaint; paint then lays the text out afresh from the fields.
 * textRightToLeft decides both the alignment and the side on which a single line fades.
 */
#include "text_fade.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

TextFade::TextFade(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// One signal serves all properties, so a change of the text also refreshes bindings on
// textRightToLeft.
void TextFade::touch()
{
    Q_EMIT changed();
    update();
}

void TextFade::setText(const QString &t)
{
    if (t == _text)
        return;
    _text = t;
    touch();
}

void TextFade::setFont(const QFont &f)
{
    if (f == _font)
        return;
    _font = f;
    touch();
}

void TextFade::setColor(const QColor &c)
{
    if (c == _color)
        return;
    _color = c;
    touch();
}

void TextFade::setWrap(bool w)
{
    if (w == _wrap)
        return;
    _wrap = w;
    touch();
}

void TextFade::setFadeLength(qreal l)
{
    if (qFuzzyCompare(l, _fadeLength))
        return;
    _fadeLength = l;
    touch();
}

void TextFade::setLineHeight(qreal h)
{
    if (qFuzzyCompare(h, _lineHeight))
        return;
    _lineHeight = h;
    touch();
}

void TextFade::setRightToLeftLayout(bool r)
{
    if (r == _rtlLayout)
        return;
    _rtlLayout = r;
    touch();
}

// The first strong character decides: in "123 سلام" the digits and the space are skipped and the
// Arabic letter gives true.
bool TextFade::textRightToLeft() const
{
    // Text without a strong character follows the layout.
    for (const QChar c : _text) {
        switch (c.direction()) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return _rtlLayout;
}

void TextFade::paint(QPainter *painter)
{
    const QSizeF box = size();
    if (box.isEmpty() || _text.isEmpty())
        return;
    const bool rtl = textRightToLeft();

    // Drawn into a layer first so the fade can scale the alpha of the glyphs only.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sized in device pixels to stay sharp: a 200x40 box at ratio 1.5 needs 300x60. With the ratio
    // set on the image, the drawing below keeps using item coordinates.
    QImage layer((box * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(_font);
        p.setPen(_color);
        QTextOption option;
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The start of the text stays visible; the end runs out of the box.
        option.setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
        option.setWrapMode(_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

        QTextLayout layout(_text, _font);
        layout.setTextOption(option);
        layout.beginLayout();
        const QFontMetricsF fm(_font);
        const qreal lineStep = fm.height() * _lineHeight;
        qreal y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            qreal x = 0;
            if (_wrap) {
                line.setLineWidth(box.width());
            } else {
                // Laid out very wide first to measure the unbroken line, then narrowed to that
                // width so alignment cannot shift it.
                line.setLineWidth(1e6);
                const qreal natural = line.naturalTextWidth();
                line.setLineWidth(natural);
                // Right-to-left text of width 160 in a box of 100 starts at x = -60: its beginning
                // touches the right edge and its end runs out on the left.
                x = rtl ? box.width() - natural : 0;
            }
            // Centres the line in its step: height 20 with factor 1.5 gives a step of 30 and 5
            // above the text.
            line.setPosition(QPointF(x, y + (lineStep - fm.height()) / 2));
            y += lineStep;
            // y has already moved on, so y - lineStep is this line's top; lines beyond the box are
            // not laid out.
            if (y - lineStep > box.height())
                break;
        }
        layout.endLayout();
        layout.draw(&p, QPointF(0, 0));

        // Alpha mask: opaque over the start, fading to nothing at the end.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient g;
        if (_wrap) {
            // Capped at half the box: with a height of 30 a fade of 32 becomes 15, and the upper
            // half stays opaque.
            const qreal len = qMin(_fadeLength, box.height() / 2);
            g = QLinearGradient(0, box.height() - len, 0, box.height());
        } else {
            const qreal len = qMin(_fadeLength, box.width() / 2);
            // The gradient runs from opaque to clear, so right-to-left text has it reversed,
            // ending at the left edge. Beyond its ends the gradient repeats its end colours.
            g = rtl ? QLinearGradient(len, 0, 0, 0) : QLinearGradient(box.width() - len, 0, box.width(), 0);
        }
        g.setColorAt(0, QColor(0, 0, 0, 255));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(QPointF(0, 0), box), g);
    }
    painter->drawImage(QRectF(QPointF(0, 0), box), layer);
}
