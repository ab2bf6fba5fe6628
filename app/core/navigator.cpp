/*
 * Holds the route table and the stack of open pages, and announces changes to the view by signals.
 * The three push methods run through go(), which looks up the route, changes the stack and then
 * emits navigate() and stackChanged(). Going back runs through pop(), which never removes the last
 * page. A route must be in the table before its page can be opened.
 */
#include "core/navigator.h"

#include "core/dialogs.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNav, "abrinak.navigation")

void Navigator::addRoute(const Route &route)
{
    for (Route &r : _routes) {
        if (r.name == route.name) {
            r = route;
            return;
        }
    }
    _routes.append(route);
}

std::optional<Navigator::Route> Navigator::buildRoute(const QString &name) const
{
    for (const auto &r : _routes) {
        if (r.name == name)
            return r;
    }
    return std::nullopt;
}

Navigator::Navigator(LoadingOverlay *loading, QObject *parent)
    : QObject(parent)
    , _loading(loading)
{
}

Navigator *Navigator::instance()
{
    static Navigator *self = new Navigator(LoadingDialog::instance());
    return self;
}

QUrl Navigator::pageUrl(const QString &name) const
{
    const auto r = buildRoute(name);
    return r ? QUrl(QStringLiteral("qrc:/qt/qml/Abrinak/") + r->page) : QUrl();
}

bool Navigator::animates(const QString &name) const
{
    const auto r = buildRoute(name);
    return r && r->kind != RouteKind::noTransition;
}

bool Navigator::maintains(const QString &name) const
{
    const auto r = buildRoute(name);
    return r && r->kind == RouteKind::standard;
}

bool Navigator::go(const QString &op, const QString &name, const QVariant &arguments)
{
    const auto route = buildRoute(name);
    if (!route) {
        qCWarning(lcNav) << "no route named" << name;
        return false;
    }
    // Checked before the stack is touched, so a refused call changes nothing. The default argument
    // is an invalid QVariant, so leaving it out counts as missing.
    if (route->requiresArguments && (!arguments.isValid() || arguments.isNull())) {
        qCWarning(lcNav) << "route" << name << "pushed without its arguments";
        return false;
    }
    // From [a, b], going to c gives [a, b, c] for "push", [a, c] for "replace" and [c] for
    // "clear". On an empty stack "replace" just adds.
    if (op == QLatin1String("clear"))
        _stack.clear();
    else if (op == QLatin1String("replace") && !_stack.isEmpty())
        _stack.removeLast();
    _stack.append({name, arguments});
    Q_EMIT navigate(op, name, pageUrl(name), arguments, route->kind != RouteKind::noTransition);
    Q_EMIT stackChanged();
    return true;
}

bool Navigator::push(const QString &name, const QVariant &arguments)
{
    return go(QStringLiteral("push"), name, arguments);
}

bool Navigator::pushReplacement(const QString &name, const QVariant &arguments)
{
    return go(QStringLiteral("replace"), name, arguments);
}

bool Navigator::pushAndClear(const QString &name, const QVariant &arguments)
{
    return go(QStringLiteral("clear"), name, arguments);
}

void Navigator::setInitialRoute(const QString &name)
{
    _stack.clear();
    go(QStringLiteral("clear"), name, {});
}

bool Navigator::maybePop()
{
    // The overlay is asked first, even when there is no page to go back to.
    if (_loading && !_loading->handleBack())
        return false;
    if (_stack.size() <= 1)
        return false;
    pop();
    return true;
}

void Navigator::pop()
{
    if (_stack.size() <= 1)
        return;
    _stack.removeLast();
    // Emitted after the removal, so a handler reading currentRoute() gets the uncovered page.
    Q_EMIT popped();
    Q_EMIT stackChanged();
}

QStringList Navigator::stack() const
{
    QStringList out;
    for (const auto &e : _stack)
        out << e.name;
    return out;
}

QString Navigator::currentRoute() const
{
    return _stack.isEmpty() ? QString() : _stack.last().name;
}

QVariant Navigator::currentArguments() const
{
    return _stack.isEmpty() ? QVariant() : _stack.last().arguments;
}
