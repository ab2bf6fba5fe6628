#pragma once
// The rules of the drive's frame: the five main destinations, which one is
// selected, how the sidebar and the bottom bar switch between them, the
// signed-in user's initials and the account upgrade address.
#include "core/secret_address_opener.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class AppConfig;
class AppHttpClient;
class AuthState;
class Navigator;
class TransferQueue;

/// The destinations' routes, by index: home, files, recent, shared, starred.
const QStringList &mainRoutes();

/// The sidebar marks a destination when the current route is its route; a
/// folder counts as "/files".
bool isMainRouteSelected(const QString &route, const QString &currentRoute);

/// The bottom bar's index: the destination of the current route, else the previous index.
int bottomNavIndex(const QString &currentRoute, int previousIndex);

/// How a bottom bar tap opens its route: "replace" over a destination, else "push".
QString bottomNavOperation(const QString &currentRoute);

/// Two parts: their first letters; otherwise the first two characters; "?" when empty.
QString userInitials(const QString &displayName, const QString &email);
/// The trimmed display name, or "کاربر" when there is none.
QString userDisplayName(const QString &displayName);

/// base + "/pricing/?accessToken=" + the token (percent-encoded).
QUrl upgradeAddress(const QString &accountSiteUrl, const QString &accessToken);

/// "فضای در دسترس " + the available megabytes (rounded down) + " مگابایت", in Persian digits.
QString availableSpaceText(qint64 bytesAvailable);

/// What the drive's frame navigation works with; a missing one turns its actions into no-ops.
struct DriveNavigationServices
{
    Navigator *navigator = nullptr;
    /// Makes avatar addresses absolute.
    AppHttpClient *client = nullptr;
    /// The account site of the upgrade page.
    AppConfig *config = nullptr;
    /// The signed-in user whose token the upgrade page gets.
    AuthState *auth = nullptr;
    /// Asked only when the transfers screen opens: the queue is made on first use
    /// (it restores and resumes the stored transfers), not when the frame shows.
    std::function<TransferQueue *()> transferQueue;
};

/// The navigation of the drive's frame for QML.
class DriveNavigation : public QObject
{
    Q_OBJECT
    /// The backend answered the last request: the user card's dot is green.
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
public:
    explicit DriveNavigation(DriveNavigationServices services, QObject *parent = nullptr);
    Q_INVOKABLE [[nodiscard]] QStringList routes() const { return mainRoutes(); }
    Q_INVOKABLE [[nodiscard]] bool isSelected(const QString &route, const QString &currentRoute) const
    {
        return isMainRouteSelected(route, currentRoute);
    }
    Q_INVOKABLE [[nodiscard]] int bottomIndex(const QString &currentRoute, int previousIndex) const
    {
        return bottomNavIndex(currentRoute, previousIndex);
    }
    /// The sidebar: nothing on the current route, else the route alone on the stack.
    Q_INVOKABLE void _openMainRoute(const QString &route);
    /// The bottom bar's item `index`.
    Q_INVOKABLE void openBottomItem(int index);
    Q_INVOKABLE [[nodiscard]] QString initials(const QString &displayName, const QString &email) const
    {
        return userInitials(displayName, email);
    }
    Q_INVOKABLE [[nodiscard]] QString shownName(const QString &displayName) const { return userDisplayName(displayName); }
    /// An address of the backend made absolute (avatars).
    Q_INVOKABLE [[nodiscard]] QString absoluteUrl(const QString &address) const;
    Q_INVOKABLE [[nodiscard]] QString availableSpace(qint64 bytesAvailable) const
    {
        return availableSpaceText(bytesAvailable);
    }
    /// Opens the upgrade page of the signed-in user in the system's browser (see
    /// SecretAddressOpener: the address carries the token).
    Q_INVOKABLE void openUpgrade();
    /// Opens the transfers screen (completed transfers are cleared when it closes).
    Q_INVOKABLE void openTransfers();

    [[nodiscard]] bool online() const;

Q_SIGNALS:
    void onlineChanged();

private:
    Navigator *_navigator;
    AppHttpClient *_client;
    AppConfig *_config;
    AuthState *_auth;
    std::function<TransferQueue *()> _transferQueue;
    /// The pricing page's address carries the access token: never on a command line.
    SecretAddressOpener *_upgradeOpener;
};
