#pragma once
// The PDF preview's zoom: fit page (the start), fit width, or a scale of the
// user's own (Ctrl+plus/minus, Ctrl+wheel, the toolbar's buttons). Fitting is
// per page, as pages of one document may differ in size; a scale of one's own
// holds for every page.
#include "preview/pdf_pages.h"

#include <QObject>
#include <QSizeF>
#include <QString>

class PdfZoom : public QObject
{
    Q_OBJECT
    /// "page", "width" or "custom".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    /// The user's scale while the mode is "custom" (1 = printed size).
    Q_PROPERTY(double scale READ scale NOTIFY changed)
public:
    explicit PdfZoom(QObject *parent = nullptr);

    [[nodiscard]] QString mode() const;
    [[nodiscard]] double scale() const { return _scale; }

    /// The scale a page of `points` is shown at in `room` logical pixels.
    Q_INVOKABLE double scaleFor(QSizeF points, QSizeF room) const;
    /// One step of the ladder up or down from `current` (the shown page's scale).
    Q_INVOKABLE void zoomIn(double current) { _setCustom(pdf_pages::stepScale(current, 1)); }
    Q_INVOKABLE void zoomOut(double current) { _setCustom(pdf_pages::stepScale(current, -1)); }
    /// A wheel turn: 1.2 times per notch (120 eighths of a degree).
    Q_INVOKABLE void zoomByWheel(double current, double angleDelta);
    Q_INVOKABLE bool canZoomIn(double current) const { return pdf_pages::stepScale(current, 1) > current * 1.001; }
    Q_INVOKABLE bool canZoomOut(double current) const { return pdf_pages::stepScale(current, -1) < current * 0.999; }
    Q_INVOKABLE void fitPage() { _setMode(Mode::page); }
    Q_INVOKABLE void fitWidth() { _setMode(Mode::width); }

    Q_INVOKABLE static QSizeF shownSize(QSizeF points, double scale) { return pdf_pages::shownSize(points, scale); }
    Q_INVOKABLE static QSizeF renderSize(QSizeF shown, double devicePixelRatio)
    {
        return pdf_pages::renderSize(shown, devicePixelRatio);
    }
    Q_INVOKABLE static QString percentText(double scale) { return pdf_pages::percentText(scale); }

Q_SIGNALS:
    void changed();

private:
    enum class Mode { page, width, custom };
    void _setMode(Mode mode);
    void _setCustom(double scale);

    Mode _mode = Mode::page;
    double _scale = 1.0;
};
