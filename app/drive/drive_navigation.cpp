/*
 * Holds the rules that decide which destination is marked and how a tap opens one, as free
 * functions, and a QObject that applies them to the navigator. The order of mainRoutes() ties them
 * together, because a bottom bar index is a position in that list. The object also relays the HTTP
 * client's reachability to QML and opens the upgrade and transfers pages. Its services may be
 * null, and each action tests those it uses.
 */
#include "drive/drive_navigation.h"

#include "core/text_helpers.h"
#include "auth/auth_state.h"
#include "core/app_http_client.h"
#include "core/app_config.h"
#include "core/navigator.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_screen.h"

#include <QRegularExpression>
#include <QUrlQuery>

const QStringList &mainRoutes()
{
    static const QStringList routes{QStringLiteral("/"), QStringLiteral("/files"), QStringLiteral("recent"),
                                    QStringLiteral("shared"), QStringLiteral("starred")};
    return routes;
}

bool isMainRouteSelected(const QString &route, const QString &currentRoute)
{
    // A folder has no item of its own, so "/files" is marked while one is open.
    if (currentRoute == QLatin1String("folder"))
        return route == QLatin1String("/files");
    return route == currentRoute;
}

int bottomNavIndex(const QString &currentRoute, int previousIndex)
{
    // "folder" is not in the list, so a folder opened from "starred" leaves the bar on index 4.
    const qsizetype i = mainRoutes().indexOf(currentRoute);
    return i >= 0 ? int(i) : previousIndex;
}

QString bottomNavOperation(const QString &currentRoute)
{
    // Replacing keeps the stack from growing as the user moves between destinations. Over another
    // page, such as "search", the route is pushed and that page stays beneath it.
    return mainRoutes().contains(currentRoute) ? QStringLiteral("replace") : QStringLiteral("push");
}

QString userInitials(const QString &displayName, const QString &email)
{
    QString s = displayName.trimmed();
    if (s.isEmpty())
        s = email.trimmed();
    if (s.isEmpty())
        return QStringLiteral("?");
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList parts = s.split(space, Qt::SkipEmptyParts);
    // "ab cd ef" gives "AB". A single word, or an email standing in for a blank name, gives its
    // first two characters.
    if (parts.size() >= 2)
        return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
    return s.left(2).toUpper();
}

QString userDisplayName(const QString &displayName)
{
    const QString s = displayName.trimmed();
    return s.isEmpty() ? QStringLiteral("کاربر") : s;
}

QUrl upgradeAddress(const QString &accountSiteUrl, const QString &accessToken)
{
    QString base = accountSiteUrl;
    // Without this, a base ending in "/" would yield a double slash before "pricing".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/pricing/"));
    QUrlQuery q;
    // Encoded in full so that a token never changes the address around it.
    q.addQueryItem(QStringLiteral("accessToken"), QString::fromLatin1(QUrl::toPercentEncoding(accessToken)));
    // The token is already encoded, so "a+b&c" travels as "a%2Bb%26c". Strict mode takes the query
    // as it is and does not try to correct it.
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

DriveNavigation::DriveNavigation(DriveNavigationServices services, QObject *parent)
    : QObject(parent)
    , _navigator(services.navigator)
    , _client(services.client)
    , _config(services.config)
    , _auth(services.auth)
    , _transferQueue(std::move(services.transferQueue))
    , _upgradeOpener(new SecretAddressOpener(this))
{
    if (_client)
        connect(_client, &AppHttpClient::reachableChanged, this, &DriveNavigation::onlineChanged);
}

bool DriveNavigation::online() const
{
    // Without a client there is nothing to report a failure, so the state counts as online.
    return !_client || _client->reachable();
}

void DriveNavigation::_openMainRoute(const QString &route)
{
    // The comparison is exact: choosing "/files" inside a folder still opens the root listing,
    // although the sidebar already marks it.
    if (!_navigator || _navigator->currentRoute() == route)
        return;
    _navigator->pushAndClear(route);
}

void DriveNavigation::openBottomItem(int index)
{
    if (index < 0 || index >= mainRoutes().size())
        return;
    if (!_navigator)
        return;
    const QString route = mainRoutes().at(index);
    // Unlike the sidebar, tapping the item already shown replaces its page with a new one.
    if (bottomNavOperation(_navigator->currentRoute()) == QLatin1String("replace"))
        _navigator->pushReplacement(route);
    else
        _navigator->push(route);
}

void DriveNavigation::openUpgrade()
{
    if (!_config || !_auth || !_auth->user())
        return;
    _upgradeOpener->open(upgradeAddress(_config->localConfig.accountSiteUrl(), _auth->user()->accessToken.value_or(QString())));
}

void DriveNavigation::openTransfers()
{
    TransfersScreen::open(_navigator, _transferQueue ? _transferQueue() : nullptr);
}

QString availableSpaceText(qint64 bytesAvailable)
{
    // 1572864 bytes are 1.5 megabytes and show as 1; a negative amount shows as 0.
    const qint64 mb = bytesAvailable > 0 ? bytesAvailable / (1024 * 1024) : 0;
    return QStringLiteral("فضای در دسترس ") + toPersianDigits(QString::number(mb)) + QStringLiteral(" مگابایت");
}

QString DriveNavigation::absoluteUrl(const QString &address) const
{
    return _client ? _client->prefixUrl(address) : address;
}
