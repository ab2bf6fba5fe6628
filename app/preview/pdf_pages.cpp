#include "preview/pdf_pages.h"

#include "core/text_helpers.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

namespace pdf_pages {

int goToPageTarget(const QString &text, int pageCount)
{
    if (pageCount <= 0)
        return -1;
    // Persian and Arabic-Indic digits count as digits; signs and spaces around
    // the number are read as a whole-number parser reads them.
    const QString normal = toEnglishDigits(text).trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(normal).hasMatch())
        return -1;
    bool ok = false;
    const qlonglong n = normal.toLongLong(&ok);
    if (!ok) // beyond 64 bits: only the sign matters
        return normal.startsWith(QLatin1Char('-')) ? 0 : pageCount - 1;
    return static_cast<int>(std::clamp<qlonglong>(n, 1, pageCount)) - 1;
}

namespace {

/// The steps a desktop document viewer offers.
constexpr std::array ladder{0.1, 0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

double side(double points)
{
    // A page size comes from the file: nothing below a point, nothing not a number.
    return std::max(1.0, finiteOr(points, 1.0));
}

} // namespace

double fitScale(QSizeF points, QSizeF room, Fit fit)
{
    const double w = side(points.width()) * pixelsPerPoint;
    const double h = side(points.height()) * pixelsPerPoint;
    const double roomW = std::max(1.0, finiteOr(room.width(), 1.0));
    const double roomH = std::max(1.0, finiteOr(room.height(), 1.0));
    const double scale = fit == Fit::width ? roomW / w : std::min(roomW / w, roomH / h);
    return std::clamp(scale, minFitScale, maxFitScale);
}

double stepScale(double scale, int steps)
{
    scale = std::clamp(finiteOr(scale, 1.0), minScale, maxScale);
    // A scale within 1 % of a step counts as that step, so a fitted 99.6 % goes on to 110 %.
    for (; steps > 0; --steps) {
        const auto it = std::find_if(ladder.begin(), ladder.end(), [&](double s) { return s > scale * 1.01; });
        scale = it == ladder.end() ? maxScale : *it;
    }
    for (; steps < 0; ++steps) {
        const auto it = std::find_if(ladder.rbegin(), ladder.rend(), [&](double s) { return s < scale * 0.99; });
        scale = it == ladder.rend() ? minScale : *it;
    }
    return scale;
}

double scaleBy(double scale, double factor)
{
    return std::clamp(finiteOr(scale * factor, 1.0), minScale, maxScale);
}

QSizeF shownSize(QSizeF points, double scale)
{
    return {std::floor(side(points.width()) * pixelsPerPoint * scale),
            std::floor(side(points.height()) * pixelsPerPoint * scale)};
}

QSizeF renderSize(QSizeF shown, double devicePixelRatio)
{
    const double dpr = std::clamp(finiteOr(devicePixelRatio, 1.0), 1.0, 4.0);
    double w = std::max(1.0, finiteOr(shown.width(), 1.0) * dpr);
    double h = std::max(1.0, finiteOr(shown.height(), 1.0) * dpr);
    if (w * h > maxRenderPixels) {
        const double shrink = std::sqrt(maxRenderPixels / (w * h));
        w *= shrink;
        h *= shrink;
    }
    // The image loader multiplies by the ratio again: hand it logical pixels.
    return {std::max(1.0, std::floor(w / dpr)), std::max(1.0, std::floor(h / dpr))};
}

QString percentText(double scale)
{
    return isolate(QString::number(std::lround(finiteOr(scale, 1.0) * 100)) + QLatin1Char('%'));
}

} // namespace pdf_pages
