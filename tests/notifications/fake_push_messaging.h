#pragma once
// A push-messaging service for tests: a fixed device token, and messages the test
// delivers itself.
#include "notifications/push_messaging.h"

class FakePushMessaging : public PushMessaging
{
public:
    explicit FakePushMessaging(std::optional<QString> token = QStringLiteral("fake-device-token"))
        : _token(std::move(token))
    {
    }
    QCoro::Task<bool> requestPermission() override
    {
        ++permissionRequests;
        co_return true;
    }
    QCoro::Task<std::optional<QString>> getToken() override
    {
        ++tokenRequests;
        co_return _token;
    }
    void receive(const PushMessage &m) { Q_EMIT messageReceived(m); }
    void open(const PushMessage &m) { Q_EMIT messageOpened(m); }

    int permissionRequests = 0;
    int tokenRequests = 0;

private:
    std::optional<QString> _token;
};
