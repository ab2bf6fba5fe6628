#pragma once
#include "core/lifetime.h"
#include "notifications/local_notifications.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QHash>
#include <deque>
#include <functional>

/// Desktop notifications through the freedesktop service
/// org.freedesktop.Notifications on the session bus. The service's name is
/// watched: a daemon that starts (or restarts) later is used from then on.
class FreedesktopNotifications : public LocalNotifications
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    /// True when the service answers on the bus.
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<> initialize(LocalNotificationSettings settings) override;
    void show(int id, const QString &title, const QString &body, const QString &payload, NoticeKind kind) override;
    void cancel(int id) override;

    /// The desktop's id of an app id that is showing, or 0.
    [[nodiscard]] uint daemonId(int id) const { return _daemonIds.value(id, 0); }
    /// Resolves when every queued call has been answered (tests).
    QCoro::Task<> flush();

Q_SIGNALS:
    /// Every queued call has been answered.
    void idle();

private Q_SLOTS:
    void onActionInvoked(uint daemonId, const QString &actionKey);
    void onNotificationClosed(uint daemonId, uint reason);
    void onActivationToken(uint daemonId, const QString &token);
    void onOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    using Operation = std::function<QCoro::Task<>()>;
    void enqueue(Operation op);
    QCoro::Task<> drain();
    QCoro::Task<> doShow(int id, QString title, QString body, QString payload, NoticeKind kind);
    QCoro::Task<> doCancel(int id);
    void forget(uint daemonId);

    QDBusConnection _bus;
    QDBusServiceWatcher _watcher;
    LocalNotificationSettings _settings;
    bool _signalsConnected = false;
    // Notify's replace id must be the id of the previous answer, so calls go one
    // at a time, in order.
    std::deque<Operation> _queue;
    bool _draining = false;
    QHash<int, uint> _daemonIds;
    QHash<uint, int> _appIds;
    QHash<uint, QString> _payloads;
    /// The token the daemon gave with a click, for raising the window where the
    /// compositor asks for one (Wayland's activation).
    QHash<uint, QString> _activationTokens;
    // Last: a call still on the bus when the object goes must not touch it on its answer.
    Lifetime _lifetime;
};
