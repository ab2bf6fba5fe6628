#pragma once
#include <QSize>

/// The main window's portrait size for a screen's work area: the height 0.85 of
/// the area's, kept within 640 to 960; the width half the height but at least
/// 420, and never more than 0.9 of the area's width.
QSize desktopWindowSize(QSize workArea);

/// The smallest the main window may be made.
inline constexpr QSize desktopWindowMinimum{380, 600};
