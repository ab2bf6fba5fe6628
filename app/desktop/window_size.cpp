/*
 * Derives a portrait window from the work area: 1920 x 1040 gives height 884 and width 442.
 */
#include "desktop/window_size.h"

#include <algorithm>
#include <cmath>

QSize desktopWindowSize(QSize workArea)
{
    const double height = std::clamp(workArea.height() * 0.85, 640.0, 960.0);
    const double width = std::min(std::max(height * 0.5, 420.0), workArea.width() * 0.9);
    return {int(std::lround(width)), int(std::lround(height))};
}
