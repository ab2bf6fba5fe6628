#pragma once
// The sign-in state as the app builds it, against the local backend, with its
// storage in a temporary folder and a secret store the test can look into.
#include "auth/auth_state.h"
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "notifications/fake_push_messaging.h"
#include "notifications/notifications.h"
#include "support/test_server.h"

#include <QNetworkReply>
#include <QTemporaryDir>
#include <memory>

/// Secrets shared by the state objects of one test, so a "restart" finds them.
class SharedSecretStore : public SecretStore
{
public:
    explicit SharedSecretStore(std::shared_ptr<MemorySecretStore> inner, bool reachable = true)
        : _inner(std::move(inner)), _reachable(reachable)
    {
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!_reachable)
            co_return std::nullopt;
        co_return co_await _inner->read(key);
    }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        if (!_reachable)
            co_return false;
        co_return co_await _inner->write(key, secret);
    }
    QCoro::Task<bool> remove(QString key) override
    {
        if (!_reachable)
            co_return false;
        co_return co_await _inner->remove(key);
    }

private:
    std::shared_ptr<MemorySecretStore> _inner;
    bool _reachable;
};

/// One run of the app's sign-in state; a second one over the same folder and
/// secrets is a restart.
struct AuthRun
{
    AuthRun(const TestServer &server, const QString &folder, std::shared_ptr<MemorySecretStore> secrets,
            std::optional<QString> deviceToken = QStringLiteral("fake-device-token"), bool keychainReachable = true)
        : client(server.url(), QStringLiteral("v1"))
    {
        storage.permanent = LocalStorageAdapter(folder);
        storage.temporary = LocalStorageAdapter(folder);
        auto fake = std::make_unique<FakePushMessaging>(std::move(deviceToken));
        push = fake.get();
        notifications = std::make_unique<Notifications>(std::make_unique<UnsupportedLocalNotifications>(),
                                                        std::move(fake), Navigator::instance());
        auth = std::make_unique<AuthState>(&client, &storage, notifications.get(),
                                           std::make_unique<SharedSecretStore>(secrets, keychainReachable),
                                           Navigator::instance());
        QObject::connect(client.network(), &QNetworkAccessManager::finished, [this](QNetworkReply *reply) {
            if (reply->url().path().endsWith(QLatin1String("/fcm-token")))
                ++deviceTokenPosts;
        });
    }

    [[nodiscard]] std::optional<QString> record() const { return storage.permanent.get(QStringLiteral("currentUser.json")); }

    AppHttpClient client;
    LocalStorage storage;
    FakePushMessaging *push = nullptr;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<AuthState> auth;
    int deviceTokenPosts = 0;
};
