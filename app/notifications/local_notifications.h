#pragma once
#include "core/notifier.h"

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
    /// The installed desktop entry's name without ".desktop" (the desktop shows the
    /// notifications under that program's name and settings).
    QString desktopEntry;
    /// The program's icon in the icon theme.
    QString iconName;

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
    /// Shows a notification; an id that is showing is replaced. `kind` gives its
    /// category and urgency.
    virtual void show(int id, const QString &title, const QString &body, const QString &payload,
                      NoticeKind kind) = 0;
    virtual void cancel(int id) = 0;

Q_SIGNALS:
    /// The user clicked a notification; carries its payload.
    void selected(const QString &payload);
    /// The desktop's notification service appeared after it was missing (or was
    /// replaced): the facility may be set up again.
    void serviceAppeared();
};

/// A facility that does not exist: never supported.
class UnsupportedLocalNotifications : public LocalNotifications
{
    Q_OBJECT
public:
    using LocalNotifications::LocalNotifications;
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<> initialize(LocalNotificationSettings settings) override;
    void show(int, const QString &, const QString &, const QString &, NoticeKind) override {}
    void cancel(int) override {}
};
