#pragma once
// The PDF preview's arithmetic: the go-to-page answer and the zoom's scales.
#include <QSizeF>
#include <QString>

namespace pdf_pages {
/// The go-to-page dialog's answer: the 0-based page to show, clamped to the
/// document, or -1 when the text is not a whole number.
int goToPageTarget(const QString &text, int pageCount);

/// Scale 1 is the page's printed size: a point is 1/72 inch, a logical pixel 1/96.
constexpr double pixelsPerPoint = 96.0 / 72.0;
/// The range a user can zoom to (10 % to 400 %).
constexpr double minScale = 0.1;
constexpr double maxScale = 4.0;
/// Fitting keeps to a wider range (a tiny or a huge page still fits), but never
/// an empty or an endless one.
constexpr double minFitScale = 0.01;
constexpr double maxFitScale = 16.0;
/// Most pixels one page is rendered with; beyond it the picture is stretched.
/// A page at 400 % of A3 would need 90 million pixels (360 MB).
constexpr double maxRenderPixels = 8.0 * 1024 * 1024;

enum class Fit { page, width };
/// The scale at which a page of `points` fills `room` (logical pixels) whole, or
/// across its width. An empty or broken page size counts as one point.
double fitScale(QSizeF points, QSizeF room, Fit fit);
/// The next step of the zoom's ladder above (`steps` > 0) or below the scale,
/// within [minScale, maxScale]; the scale itself at the ends.
double stepScale(double scale, int steps);
/// A scale times `factor` (a wheel turn), within [minScale, maxScale].
double scaleBy(double scale, double factor);
/// The page's size on the screen in logical pixels at a scale.
QSizeF shownSize(QSizeF points, double scale);
/// The size to render a page shown at `shown` logical pixels with: the shown size
/// times the device pixel ratio, at most maxRenderPixels in all.
QSizeF renderSize(QSizeF shown, double devicePixelRatio);
/// "125%", isolated so it reads the same inside right-to-left text.
QString percentText(double scale);
} // namespace pdf_pages
