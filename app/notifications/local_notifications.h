#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>

/// Settings the desktop-notification facility is initialised with.
struct LocalNotificationSettings
{
    QString appName;
    /// Reverse-domain identifier under which the desktop groups the app's notifications.
    QString appIdentifier;
    /// Identifier of the app's notification activator.
    QString activatorGuid;

    /// The build's settings.
    static LocalNotificationSettings current();
};

/// The platform's desktop-notification facility. Ids are the app's own; a
/// backend maps them to whatever the desktop uses.
class LocalNotifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Whether the facility can be used here. May throw.
    virtual QCoro::Task<bool> isSupported() = 0;
    /// Prepares the facility. May throw.
    virtual QCoro::Task<> initialize(LocalNotificationSettings settings) = 0;
    /// Shows a notification; an id that is showing is replaced.
    virtual void show(int id, const QString &title, const QString &body, const QString &payload) = 0;
    virtual void cancel(int id) = 0;

Q_SIGNALS:
    /// The user clicked a notification; carries its payload.
    void selected(const QString &payload);
};

/// A facility that does not exist: never supported.
class UnsupportedLocalNotifications : public LocalNotifications
{
    Q_OBJECT
public:
    using LocalNotifications::LocalNotifications;
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<> initialize(LocalNotificationSettings settings) override;
    void show(int, const QString &, const QString &, const QString &) override {}
    void cancel(int) override {}
};
