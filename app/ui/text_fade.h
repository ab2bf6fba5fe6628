#pragma once
#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

/// Draws a text that does not fit its box and fades it out towards its end:
/// horizontally at the end side of a single line (the left for right-to-left text),
/// vertically at the bottom for wrapped text. The fade is an alpha mask, not a
/// cover in some background colour, so it works over any background and with the
/// software renderer (no shader needed).
class TextFade : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool wrap READ wrap WRITE setWrap NOTIFY changed)
    /// Length of the fade in pixels; at most half the box.
    Q_PROPERTY(qreal fadeLength READ fadeLength WRITE setFadeLength NOTIFY changed)
    /// Line height factor, as the text element's.
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY changed)
    /// Direction for text without strong characters (the layout's direction).
    Q_PROPERTY(bool rightToLeftLayout READ rightToLeftLayout WRITE setRightToLeftLayout NOTIFY changed)
    /// True when the text itself runs right to left (its end is at the left).
    Q_PROPERTY(bool textRightToLeft READ textRightToLeft NOTIFY changed)
public:
    explicit TextFade(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &t);
    [[nodiscard]] QFont font() const { return _font; }
    void setFont(const QFont &f);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &c);
    [[nodiscard]] bool wrap() const { return _wrap; }
    void setWrap(bool w);
    [[nodiscard]] qreal fadeLength() const { return _fadeLength; }
    void setFadeLength(qreal l);
    [[nodiscard]] qreal lineHeight() const { return _lineHeight; }
    void setLineHeight(qreal h);
    [[nodiscard]] bool rightToLeftLayout() const { return _rtlLayout; }
    void setRightToLeftLayout(bool r);
    [[nodiscard]] bool textRightToLeft() const;

Q_SIGNALS:
    void changed();

private:
    void touch();
    QString _text;
    QFont _font;
    QColor _color = Qt::black;
    bool _wrap = false;
    qreal _fadeLength = 32;
    qreal _lineHeight = 1;
    bool _rtlLayout = false;
};
