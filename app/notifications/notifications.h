#pragma once
#include "core/lifetime.h"
#include "core/notifier.h"
#include "notifications/local_notifications.h"
#include "notifications/push_messaging.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Navigator;

/// The app's one door to desktop notifications and push messaging: shows and
/// withdraws notifications, shows push messages that arrive while the app runs
/// and opens the matching screen when a notification is clicked.
class Notifications : public QObject, public Notifier
{
    Q_OBJECT
public:
    /// How a click on a transfers notification opens its screen (by default a
    /// plain push of the route; the transfers code installs its own opener).
    void setTransfersOpener(std::function<void()> opener) { _transfersOpener = std::move(opener); }
    /// Whether the drive shows its shares page now; without it the navigator's route decides.
    void setSharesPageCheck(std::function<bool()> check) { _sharesPageShown = std::move(check); }
    /// Starts the push-messaging set-up and the desktop-notification check in
    /// the background; calls made before the check ends wait for it, in order.
    /// `navigator` opens the pages that clicks lead to (none: clicks open nothing).
    Notifications(std::unique_ptr<LocalNotifications> local, std::unique_ptr<PushMessaging> push,
                  Navigator *navigator, LocalNotificationSettings settings = LocalNotificationSettings::current(),
                  QObject *parent = nullptr);
    ~Notifications() override;

    int notify(const QString &title, const Json &payload, const std::optional<QString> &body = std::nullopt,
               std::optional<int> localId = std::nullopt, NoticeKind kind = NoticeKind::general) override;
    void cancel(int id) override;

    /// Read by the sign-in state for the device token.
    [[nodiscard]] PushMessaging *pushMessaging() const { return _push.get(); }
    [[nodiscard]] LocalNotifications *localNotifications() const { return _local.get(); }

    /// Whether desktop notifications can be used; none while the check runs.
    [[nodiscard]] std::optional<bool> localReady() const { return _localReady; }

    /// Routes a click (or an opened push message) by the payload's "notifId".
    void _onSelectNotification(const QString &payload);

Q_SIGNALS:
    /// The check of desktop notifications has ended (again when a notification
    /// service appeared later).
    void localReadyChanged(bool ready);
    /// An update notice was clicked: the update flow opens the downloaded
    /// installer or shows the update dialog.
    void updateRequested();
    /// A notification about one shared entry was clicked after the shares page
    /// opened: the drive opens its preview when the entry is known.
    void sharedEntryRequested(qint64 entryId);

private:
    QCoro::Task<> _initLocalNotifications();
    /// A service appeared: one missing until now is checked and set up again.
    void onServiceAppeared();
    QCoro::Task<> _initFirebaseMessaging();
    void whenReady(std::function<void()> action);

    std::unique_ptr<LocalNotifications> _local;
    std::unique_ptr<PushMessaging> _push;
    LocalNotificationSettings _settings;
    std::optional<bool> _localReady;
    /// A service appeared while the check ran: check again if that one failed.
    bool _checkAgain = false;
    std::vector<std::function<void()>> _pending;
    std::function<void()> _transfersOpener;
    std::function<bool()> _sharesPageShown;
    Navigator *_navigator;
    Lifetime _lifetime;
};

/// The desktop-notification facility of this platform.
std::unique_ptr<LocalNotifications> createPlatformLocalNotifications();
