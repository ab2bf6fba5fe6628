#include "core/navigator.h"

#include "core/dialogs.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNav, "abrinak.navigation")

using K = Navigator::RouteKind;

const QList<Navigator::Route> &Navigator::routeTable()
{
    static const QList<Route> table{
        {QStringLiteral("login"), QStringLiteral("auth/qml/LoginScreen.qml"), K::standard, false},
        {QStringLiteral("register"), QStringLiteral("auth/qml/RegisterScreen.qml"), K::standard, false},
        {QStringLiteral("otpVerify"), QStringLiteral("auth/qml/OtpVerifyScreen.qml"), K::standard, true},
        {QStringLiteral("forgotPassword"), QStringLiteral("auth/qml/ForgotPasswordScreen.qml"), K::standard, false},
        {QStringLiteral("/"), QStringLiteral("drive/qml/HomeScreen.qml"), K::noTransition, false},
        {QStringLiteral("/files"), QStringLiteral("drive/qml/RootScreen.qml"), K::noTransition, false},
        {QStringLiteral("recent"), QStringLiteral("drive/qml/RecentScreen.qml"), K::noTransition, false},
        {QStringLiteral("shared"), QStringLiteral("drive/qml/SharedScreen.qml"), K::noTransition, false},
        {QStringLiteral("starred"), QStringLiteral("drive/qml/StarredScreen.qml"), K::noTransition, false},
        {QStringLiteral("folder"), QStringLiteral("drive/qml/FolderScreen.qml"), K::noTransition, true},
        {QStringLiteral("manageUsers"), QStringLiteral("sharing/qml/ManageUsersScreen.qml"), K::standard, true},
        {QStringLiteral("shareableLink"), QStringLiteral("sharing/qml/ShareableLinkScreen.qml"), K::standard, true},
        {QStringLiteral("filePreview"), QStringLiteral("preview/qml/FilePreviewScreen.qml"), K::standard, false},
        {QStringLiteral("settings"), QStringLiteral("settings/qml/SettingsScreen.qml"), K::standard, false},
        {QStringLiteral("transfers"), QStringLiteral("transfers/qml/TransfersScreen.qml"), K::standard, false},
        {QStringLiteral("destinationPicker"), QStringLiteral("drive/qml/DestinationPicker.qml"), K::notMaintained, true},
        {QStringLiteral("search"), QStringLiteral("drive/qml/SearchScreen.qml"), K::standard, false},
        {QStringLiteral("trash"), QStringLiteral("drive/qml/TrashScreen.qml"), K::standard, false},
        {QStringLiteral("offlineEntries"), QStringLiteral("drive/qml/OfflineEntriesScreen.qml"), K::standard, false},
    };
    return table;
}

std::optional<Navigator::Route> Navigator::buildRoute(const QString &name)
{
    for (const auto &r : routeTable()) {
        if (r.name == name)
            return r;
    }
    return std::nullopt;
}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
}

Navigator *Navigator::instance()
{
    static Navigator *self = new Navigator();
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
    return r && r->kind != K::noTransition;
}

bool Navigator::maintains(const QString &name) const
{
    const auto r = buildRoute(name);
    return r && r->kind == K::standard;
}

bool Navigator::go(const QString &op, const QString &name, const QVariant &arguments)
{
    const auto route = buildRoute(name);
    if (!route) {
        qCWarning(lcNav) << "no route named" << name;
        return false;
    }
    if (route->requiresArguments && (!arguments.isValid() || arguments.isNull())) {
        qCWarning(lcNav) << "route" << name << "pushed without its arguments";
        return false;
    }
    if (op == QLatin1String("clear"))
        _stack.clear();
    else if (op == QLatin1String("replace") && !_stack.isEmpty())
        _stack.removeLast();
    _stack.append({name, arguments});
    Q_EMIT navigate(op, name, pageUrl(name), arguments, route->kind != K::noTransition);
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
    if (!LoadingDialog::instance()->handleBack())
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
