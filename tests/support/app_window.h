#pragma once
// Finding and driving the items of the whole app's window in tests that run the
// app in process: the window, the page on top, visible items by object name
// (popups included, as their overlay lives under the content item), clicks, keys
// and pictures of the window.
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

class Navigator;

Navigator *nav();
/// The engine's first root object; null until the app has loaded its window.
QQuickWindow *appWindow();

/// The page of the route on top once its host has loaded it, it is not covered
/// and its push transition is over (full opacity, at rest); null before that.
QQuickItem *topPage();
/// The host of the route on top is shown and has loaded its page (its transition
/// may still run).
bool topPageLoaded();

/// Whether a view's delegates kept for reuse (still "visible" but not drawn, their
/// index -1) count as found.
enum class ReusedDelegates { included, skipped };

/// The first visible item with this object name below `root`, breadth first
/// through the visual tree (pages are not QObject children of their hosts).
QQuickItem *findVisible(QQuickItem *root, const QString &objectName,
                        ReusedDelegates reused = ReusedDelegates::included);
/// The same, anywhere in the window.
QQuickItem *findVisible(const QString &objectName, ReusedDelegates reused = ReusedDelegates::included);
/// Every visible item in the window with this object name, in tree order.
QList<QQuickItem *> findAllVisible(const QString &objectName);
/// Every visible item in the window whose object name starts with `prefix`.
QList<QQuickItem *> findAllVisibleWithPrefix(const QString &prefix);

/// Clicks the middle of the item; a missing item fails the test.
void clickItem(QQuickItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton);
/// Types Latin text key by key (QTest has no keyClicks for a QWindow).
void typeText(const QString &text);

/// When the environment variable `dirVariable` names a folder, waits `settleMs`
/// for transitions and images, then saves the window there as NAME.png.
void saveScreenshot(const QString &name, const char *dirVariable = "ABRINAK_SCREENSHOT_DIR", int settleMs = 400);
