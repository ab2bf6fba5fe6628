#pragma once
// The accessibility tree of the window as assistive technology reads it (Qt's
// QAccessible interfaces are what the AT-SPI bridge hands to screen readers).
#include <QAccessible>
#include <QQuickWindow>
#include <QStringList>

/// Turns accessibility on as a screen reader's arrival does (controls made since
/// the last call set themselves up for it), then walks the tree of the window and
/// returns what a screen-reader user would trip over: an interactive node without
/// a name, an icon's ligature as a name, a dialog without a name, one of our own
/// components with a role other than its own. Each line names the node's path.
QStringList accessibilityProblems(QQuickWindow *window);

/// The interface of the item (after turning accessibility on).
QAccessibleInterface *accessibleOf(QObject *item);

/// Every visible node below `root` whose role is `role`, in tree order.
QList<QAccessibleInterface *> accessibleNodes(QAccessibleInterface *root, QAccessible::Role role);

/// A one-line picture of the node: role, name, description, value, states.
QString describe(QAccessibleInterface *node);
