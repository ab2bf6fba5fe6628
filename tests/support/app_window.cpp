/*
 * Searches start at the window's content item and follow visual children. The finders and
 * topPageLoaded() share walkVisible(), which skips hidden subtrees, while topPage() does its own
 * walk because it must also see hosts that are not visible yet. The window and route are looked up
 * again on each call, so the helpers keep working after the app is shut down and restarted within
 * a test.
 */
#include "support/app_window.h"

#include "core/navigator.h"
#include "main/startup.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QTest>
#include <functional>

Navigator *nav()
{
    return Navigator::instance();
}

// A first root object that is not a QQuickWindow also gives null, through the cast.
QQuickWindow *appWindow()
{
    if (!abrinak::engine() || abrinak::engine()->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(abrinak::engine()->rootObjects().constFirst());
}

namespace {

/// Visits the visible items below `root` breadth first until `visit` says stop;
/// `visit` may also leave an item's children out.
enum class Walk { descend, prune, stop };

// Items leave at the front and children join at the back, so a whole level is visited before the
// next. A null root visits nothing, which lets callers pass contentItem() unchecked.
void walkVisible(QQuickItem *root, const std::function<Walk(QQuickItem *)> &visit)
{
    if (!root)
        return;
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeFirst();
        // An item under a hidden parent reports itself as not visible too, so dropping the whole
        // subtree loses no match.
        if (!item->isVisible())
            continue;
        const Walk next = visit(item);
        if (next == Walk::stop)
            return;
        if (next == Walk::descend)
            todo.append(item->childItems());
    }
}

QQuickItem *contentItem()
{
    QQuickWindow *w = appWindow();
    return w ? w->contentItem() : nullptr;
}

QString topRouteName()
{
    return QStringLiteral("route:") + nav()->currentRoute();
}

} // namespace

QQuickItem *topPage()
{
    QQuickItem *root = contentItem();
    if (!root)
        return nullptr;
    const QString name = topRouteName();
    // Depth first through every item: a host being pushed may not be visible yet.
    QList<QQuickItem *> todo{root};
    while (!todo.isEmpty()) {
        QQuickItem *item = todo.takeLast();
        // A host that is still fading in or displaced vertically does not match, so callers can
        // poll until the transition has ended and coordinates are stable.
        if (item->objectName() == name && item->property("loaded").toBool() && !item->property("covered").toBool()
            && item->opacity() == 1.0 && item->y() == 0.0)
            return item->property("page").value<QQuickItem *>();
        todo.append(item->childItems());
    }
    return nullptr;
}

bool topPageLoaded()
{
    const QString name = topRouteName();
    bool ok = false;
    walkVisible(contentItem(), [&](QQuickItem *i) {
        // `ok` is overwritten for each item visited; it stays right because the walk stops at the
        // first match.
        ok = i->objectName() == name && i->property("loaded").toBool();
        return ok ? Walk::stop : Walk::descend;
    });
    return ok;
}

QQuickItem *findVisible(QQuickItem *root, const QString &objectName, ReusedDelegates reused)
{
    QQuickItem *found = nullptr;
    walkVisible(root, [&](QQuickItem *i) {
        if (reused == ReusedDelegates::skipped) {
            const QVariant index = i->property("index");
            // An item without an `index` property yields an invalid variant and is searched as
            // usual. Pruning at -1 also hides everything inside the reused delegate.
            if (index.typeId() == QMetaType::Int && index.toInt() == -1)
                return Walk::prune;
        }
        if (i->objectName() != objectName)
            return Walk::descend;
        found = i;
        return Walk::stop;
    });
    return found;
}

QQuickItem *findVisible(const QString &objectName, ReusedDelegates reused)
{
    return findVisible(contentItem(), objectName, reused);
}

QList<QQuickItem *> findAllVisible(const QString &objectName)
{
    QList<QQuickItem *> out;
    walkVisible(contentItem(), [&](QQuickItem *i) {
        if (i->objectName() == objectName)
            out.append(i);
        // Descending past a match finds nested ones too. Results come level by level, shallower
        // items first.
        return Walk::descend;
    });
    return out;
}

QList<QQuickItem *> findAllVisibleWithPrefix(const QString &prefix)
{
    QList<QQuickItem *> out;
    walkVisible(contentItem(), [&](QQuickItem *i) {
        // An empty prefix matches every visible item.
        if (i->objectName().startsWith(prefix))
            out.append(i);
        return Walk::descend;
    });
    return out;
}

void clickItem(QQuickItem *item, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    if (!item) {
        // qFail() records the failure but does not leave the function, so the return is needed
        // before `item` is used.
        QTest::qFail("no item to click", __FILE__, __LINE__);
        return;
    }
    // An unscaled 100 by 40 item at scene position (10, 20) is clicked at (60, 40).
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(appWindow(), button, modifiers, c.toPoint());
}

void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(appWindow(), c.toLatin1());
}

void saveScreenshot(const QString &name, const char *dirVariable, int settleMs)
{
    const QString dir = qEnvironmentVariable(dirVariable);
    if (dir.isEmpty() || !appWindow())
        return;
    if (settleMs > 0)
        QTest::qWait(settleMs);
    QDir().mkpath(dir);
    appWindow()->grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
