#pragma once
#include "auth/auth_types.h"
#include "auth/secret_store.h"
#include "auth/user.h"
#include "core/app_http_client.h"
#include "core/lifetime.h"
#include "notifications/notifications.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class LocalStorage;
class Navigator;

/// The app's sign-in state: the signed-in user, the token the HTTP client sends,
/// the stored sign-in record and the calls to the backend's sign-in endpoints.
class AuthState : public QObject
{
    Q_OBJECT
    /// A sign-in call is in flight.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// Whether password fields show their text; shared by every password field.
    Q_PROPERTY(bool passwordVisible READ passwordVisible NOTIFY passwordVisibleChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    /// The user's record without the token, for display.
    Q_PROPERTY(QVariantMap userData READ userData NOTIFY userChanged)
public:
    static constexpr const char *recordKey = "currentUser.json";
    static constexpr const char *tokenKey = "currentUser.accessToken";
    static const QString sessionExpiredMessage;

    /// `notifications` may be null (no device token then). Takes the secret store.
    /// `navigator` is where signing out leads to the sign-in page (none: nowhere).
    AuthState(AppHttpClient *client, LocalStorage *storage, Notifications *notifications,
              std::unique_ptr<SecretStore> secrets, Navigator *navigator, QObject *parent = nullptr);

    /// Restores the stored user and registers the forced sign-out on HTTP 401;
    /// restored() when done.
    QCoro::Task<> init();
    [[nodiscard]] bool isRestored() const { return _restored; }

    // The six sign-in calls; each fails with the BackendError of the request.
    /// Form values `email` and `password`.
    QCoro::Task<> login(Json form);
    QCoro::Task<OtpSendResult> sendLoginOtp(QString phone);
    QCoro::Task<OtpVerifyResult> verifyOtp(QString phone, QString code, std::optional<QString> name = std::nullopt);
    QCoro::Task<OtpSendResult> sendPhoneVerificationOtp(QString phone);
    /// Form values `email`, `phone`, `password`, `password_confirmation`.
    QCoro::Task<RegisterResult> register_(Json form);
    /// The text to show, or none.
    QCoro::Task<std::optional<QString>> sendPasswordResetLink(QString emailOrPhone);

    /// Signs out: deletes the record (not waited for) and opens "login" with the message.
    void logout(const std::optional<QString> &message);
    Q_INVOKABLE void logout() { logout(std::nullopt); }
    Q_INVOKABLE void toggleLoading(bool value);
    Q_INVOKABLE void togglePasswordView(bool current);

    /// Sets the user and the client's token at once; stores the record when asked.
    QCoro::Task<> _setUser(std::optional<User> user, bool storeLocally = true);
    QCoro::Task<> _setUser(QString userJson, bool storeLocally = true);
    /// Reports this installation's device token to the backend when it changed.
    QCoro::Task<> _maybeUpdateFirebaseToken();

    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool passwordVisible() const { return _passwordVisible; }
    [[nodiscard]] bool hasUser() const { return _user.has_value(); }
    [[nodiscard]] const std::optional<User> &user() const { return _user; }
    [[nodiscard]] QVariantMap userData() const;
    [[nodiscard]] AppHttpClient *client() const { return _client; }

    /// The computer's fully qualified DNS name, or an empty text.
    static QString deviceIdentifier();

Q_SIGNALS:
    void loadingChanged();
    void passwordVisibleChanged();
    void userChanged();
    /// The stored record has been written (tests wait for background writes).
    void recordWritten();
    /// init() is done: the stored user, if any, is signed in.
    void restored();

private:
    class LoadingScope;
    QCoro::Task<> _storeUser(User user);
    QCoro::Task<> _deleteRecord();
    QCoro::Task<std::optional<User>> _readRecord();
    void setLoading(bool value);
    void _onRequestFailed(const BackendError &error);

    QPointer<AppHttpClient> _client;
    LocalStorage *_storage;
    QPointer<Notifications> _notifications;
    std::unique_ptr<SecretStore> _secrets;
    Navigator *_navigator;
    std::optional<User> _user;
    bool _loading = false;
    bool _passwordVisible = false;
    bool _restored = false;
    /// Changes on every sign-in and sign-out; a background write of an older one is dropped.
    quint64 _session = 0;
    Lifetime _lifetime;
};
