/*
 * Holds the zoom mode and the user's own scale, and answers scaleFor from them: a fit is worked
 * out anew for each page and room, a custom scale is returned as stored.
 */
#include "preview/pdf_zoom.h"

#include <algorithm>
#include <cmath>

PdfZoom::PdfZoom(QObject *parent)
    : QObject(parent)
{
}

QString PdfZoom::mode() const
{
    switch (_mode) {
    case Mode::width: return QStringLiteral("width");
    case Mode::custom: return QStringLiteral("custom");
    case Mode::page: break;
    }
    return QStringLiteral("page");
}

double PdfZoom::scaleFor(QSizeF points, QSizeF room) const
{
    switch (_mode) {
    case Mode::width: return pdf_pages::fitScale(points, room, pdf_pages::Fit::width);
    case Mode::custom: return _scale;
    case Mode::page: break;
    }
    return pdf_pages::fitScale(points, room, pdf_pages::Fit::page);
}

void PdfZoom::zoomByWheel(double current, double angleDelta)
{
    // A zero turn must not switch a fitted page to custom mode.
    if (!std::isfinite(angleDelta) || angleDelta == 0)
        return;
    // Capped at ten notches either way; one notch up from 1.0 gives 1.2.
    _setCustom(pdf_pages::scaleBy(current, std::pow(1.2, std::clamp(angleDelta, -1200.0, 1200.0) / 120.0)));
}

void PdfZoom::_setMode(Mode mode)
{
    if (_mode == mode)
        return;
    _mode = mode;
    Q_EMIT changed();
}

void PdfZoom::_setCustom(double scale)
{
    if (_mode == Mode::custom && _scale == scale)
        return;
    _mode = Mode::custom;
    _scale = scale;
    Q_EMIT changed();
}
