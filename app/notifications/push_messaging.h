#pragma once
#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

/// One push message: the notification part and the data map (texts only).
struct PushMessage
{
    QString title;
    QString body;
    QMap<QString, QString> data;
};

/// The push-messaging service as the app uses it: a permission request, this
/// installation's device token, messages that arrive while the app runs and
/// messages that the user opened.
class PushMessaging : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Asks for permission to show notifications; true when granted.
    virtual QCoro::Task<bool> requestPermission() = 0;
    /// The device token, or none when the service gives none. May throw.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;

Q_SIGNALS:
    void messageReceived(const PushMessage &message);
    void messageOpened(const PushMessage &message);
};

/// Push messaging where the service does not exist (this desktop platform):
/// no permission, no token, no messages.
class DisabledPushMessaging : public PushMessaging
{
    Q_OBJECT
public:
    using PushMessaging::PushMessaging;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
};

/// The four options the service is initialised with; settings of the build.
struct PushMessagingOptions
{
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;

    static PushMessagingOptions current();
};

/// Initialises the push-messaging service for this app and returns its client.
std::unique_ptr<PushMessaging> initPushMessaging(const PushMessagingOptions &options);
