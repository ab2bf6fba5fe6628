/*
 * Holds the signed-in user in memory and moves it between the backend, the stored record, the
 * secret store and the HTTP client. At start-up init() reads the record, sets the user without
 * writing it back and then listens for failed requests, so that a 401 leads to logout(). Sign-in
 * calls post to the backend and hand a returned user to _setUser(), which updates memory and the
 * client's token first and storage afterwards. Coroutines that touch members after a wait check a
 * lifetime watch first, and _session tells a late record write that a newer sign-in or sign-out
 * has overtaken it.
 */
#include "auth/auth_state.h"

#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "notifications/notifications.h"
#include "auth/auth_log.h"

#include <QHostInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAuth, "abrinak.auth")

const QString AuthState::sessionExpiredMessage = QStringLiteral("لطفا دوباره وارد حساب کاربری خود شوید.");

/// Loading is true exactly while a sign-in call runs, however it ends.
class AuthState::LoadingScope
{
public:
    // The watch is taken along with the pointer because the scope lives in a coroutine frame,
    // which can outlast the state object.
    explicit LoadingScope(AuthState *state)
        : _state(state)
        , _alive(state->_lifetime.watch())
    {
        _state->setLoading(true);
    }
    ~LoadingScope()
    {
        // This also runs when the request throws, so loading ends on failure too. Once the state
        // is gone the pointer must not be touched.
        if (_alive)
            _state->setLoading(false);
    }
    // A copy would have a destructor of its own and end the loading a second time.
    LoadingScope(const LoadingScope &) = delete;
    LoadingScope &operator=(const LoadingScope &) = delete;

private:
    AuthState *_state;
    Lifetime::Watch _alive;
};

namespace {

Json userOf(const Json &response)
{
    // A response without a user gives a null Json, which decodeUser() turns into no user, and
    // _setUser() then changes nothing.
    const BootstrapDataResponse r = BootstrapDataResponse::fromJson(response);
    return r.data.user.value_or(Json());
}

std::optional<User> decodeUser(const Json &j)
{
    if (!j.is_object())
        return std::nullopt;
    return User::fromJson(j);
}

/// The device token is reported in the background; its failure is nobody's business.
QCoro::Task<> postDeviceToken(QPointer<AppHttpClient> client, QString token, QString deviceId)
{
    // The caller does not wait for this task, so the arguments are copies that the coroutine frame
    // keeps.
    if (!client)
        co_return;
    try {
        Json body = Json::object();
        body["token"] = toStd(token);
        body["deviceId"] = toStd(deviceId);
        co_await client->post(QStringLiteral("/fcm-token"), body);
    } catch (const BackendError &) {
    }
}

} // namespace

// Without a secret store an in-memory one takes its place, so _secrets is not null and the other
// methods use it unchecked.
AuthState::AuthState(AppHttpClient *client, LocalStorage *storage, Notifications *notifications,
                     std::unique_ptr<SecretStore> secrets, Navigator *navigator, QObject *parent)
    : QObject(parent)
    , _client(client)
    , _storage(storage)
    , _notifications(notifications)
    , _secrets(secrets ? std::move(secrets) : std::make_unique<MemorySecretStore>())
    , _navigator(navigator)
{
}

QString AuthState::deviceIdentifier()
{
    const QString host = QHostInfo::localHostName();
    const QString domain = QHostInfo::localDomainName();
    if (host.isEmpty())
        return {};
    // Host `pc` in domain `lan` gives `pc.lan`, while a host that already is `pc.lan` stays as it
    // is. The dot in the comparison keeps a host named `pclan` from passing as qualified.
    if (domain.isEmpty() || host.endsWith(QLatin1Char('.') + domain))
        return host;
    return host + QLatin1Char('.') + domain;
}

void AuthState::setLoading(bool value)
{
    if (_loading == value)
        return;
    _loading = value;
    Q_EMIT loadingChanged();
}

void AuthState::toggleLoading(bool value)
{
    // Takes the given value rather than flipping the old one, and unlike setLoading() signals even
    // when nothing has changed.
    _loading = value;
    Q_EMIT loadingChanged();
}

void AuthState::togglePasswordView(bool current)
{
    // The new value follows from the argument, not from the member: passing true hides the text
    // whatever the state was.
    _passwordVisible = !current;
    Q_EMIT passwordVisibleChanged();
}

QVariantMap AuthState::userData() const
{
    if (!_user)
        return {};
    Json j = _user->toJson();
    // The key is erased from a fresh JSON copy, so _user keeps its token.
    j.erase("access_token");
    return jsonToVariant(j).toMap();
}

QCoro::Task<> AuthState::init()
{
    const Lifetime::Watch alive = _lifetime.watch();
    std::optional<User> stored = co_await _readRecord();
    if (!alive)
        co_return;
    // The record has just been read, hence false: storing it again would be needless.
    if (stored)
        co_await _setUser(std::move(stored), false);
    if (!alive)
        co_return;
    // Connected only after the restore, so failures before this point do not sign anyone out. The
    // unique connection keeps a second init() from handling each failure twice.
    if (_client)
        connect(_client, &AppHttpClient::requestFailed, this, &AuthState::_onRequestFailed, Qt::UniqueConnection);
    // Set even when no user was stored: it means that the attempt is over, not that someone is
    // signed in.
    _restored = true;
    Q_EMIT restored();
}

void AuthState::_onRequestFailed(const BackendError &error)
{
    // Before the root exists there is nowhere to send the user.
    if (error.status != 401 || !_navigator || _navigator->stack().isEmpty())
        return;
    logout(sessionExpiredMessage);
}

QCoro::Task<std::optional<User>> AuthState::_readRecord()
{
    const std::optional<QString> text = _storage->permanent.get(QString::fromLatin1(recordKey));
    if (!text)
        co_return std::nullopt;
    const Lifetime::Watch alive = _lifetime.watch();
    // A record that cannot be decoded is logged and counts as no sign-in; it stays in storage.
    try {
        const Json j = parseJson(text->toUtf8());
        User user = User::fromJson(j);
        if (user.accessToken && !user.accessToken->isEmpty()) {
            // Written by an installation that kept the token in the clear: move it
            // to the protected store and rewrite the record without it.
            co_await _storeUser(user);
            co_return alive ? std::optional<User>(user) : std::nullopt;
        }
        // The usual path: _storeUser() writes the record with a null token, so the token has to be
        // joined in from the secret store.
        user.accessToken = co_await _secrets->read(QString::fromLatin1(tokenKey));
        if (!alive)
            co_return std::nullopt;
        if (!user.accessToken) {
            // No keychain, or the token is gone: the user signs in again.
            qCInfo(lcAuth) << "stored sign-in has no token in the keychain";
            co_return std::nullopt;
        }
        co_return user;
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "stored sign-in record unreadable:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<> AuthState::_storeUser(User user)
{
    const Lifetime::Watch alive = _lifetime.watch();
    // Remembered before the first wait. If it is 4 here and logout() makes it 5 while the keychain
    // works, the comparison below fails and no record is written.
    const quint64 session = _session;
    if (user.accessToken && !user.accessToken->isEmpty()) {
        const bool stored = co_await _secrets->write(QString::fromLatin1(tokenKey), *user.accessToken);
        if (!alive)
            co_return;
        // A failed keychain write does not keep the record itself from being written below.
        if (!stored)
            qCWarning(lcAuth) << "keychain unavailable: the sign-in lasts for this run only";
    }
    // A sign-out or another sign-in while the keychain worked wins over this write.
    if (session != _session)
        co_return;
    Json j = user.toJson();
    // Keeps the token out of the plain record and sends a later _readRecord() to the secret store
    // for it.
    j["access_token"] = nullptr;
    try {
        _storage->permanent.put(QString::fromLatin1(recordKey), QString::fromUtf8(dumpJson(j)));
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "sign-in record not written:" << e.what();
        co_return;
    }
    // Reached only after a successful put, so a dropped or failed write gives no signal.
    Q_EMIT recordWritten();
}

QCoro::Task<> AuthState::_deleteRecord()
{
    try {
        // This runs before the first wait, so logout(), which does not await the task, has already
        // tried the removal when it goes on. A failure here does not stop the token's removal
        // below.
        _storage->permanent.remove(QString::fromLatin1(recordKey));
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "sign-in record not deleted:" << e.what();
    }
    co_await _secrets->remove(QString::fromLatin1(tokenKey));
}

QCoro::Task<> AuthState::_setUser(std::optional<User> user, bool storeLocally)
{
    // No user means no change, so this is not a way to sign out.
    if (!user)
        co_return;
    // Nothing waits between here and the signal, and a QCoro task starts at once. A caller that
    // discards the task, as login() does, therefore finds the user and the client's token already
    // set.
    ++_session;
    _user = std::move(user);
    if (_client)
        _client->setAccessToken(_user->accessToken);
    Q_EMIT userChanged();
    const Lifetime::Watch alive = _lifetime.watch();
    if (storeLocally) {
        co_await _storeUser(*_user);
        if (!alive)
            co_return;
    }
    // Not awaited, so init() and verifyOtp() finish without waiting for the device token.
    _maybeUpdateFirebaseToken();
}

QCoro::Task<> AuthState::_setUser(QString userJson, bool storeLocally)
{
    co_await _setUser(User::fromRawJson(userJson.toUtf8()), storeLocally);
}

QCoro::Task<> AuthState::_maybeUpdateFirebaseToken()
{
    if (!_user || !_notifications || !_notifications->pushMessaging())
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    std::optional<QString> token;
    try {
        token = co_await _notifications->pushMessaging()->getToken();
    } catch (const std::exception &) {
        co_return;
    }
    // _user is read again because it may have changed during the wait. A token equal to the one on
    // the user is neither posted nor stored again.
    if (!alive || !token || token->isEmpty() || !_user || _user->fcmToken == token)
        co_return;
    postDeviceToken(_client, *token, deviceIdentifier());
    _user->fcmToken = token;
    _storeUser(*_user);
}

void AuthState::logout(const std::optional<QString> &message)
{
    // Raised before the deletion, so a _storeUser() still waiting for the keychain gives up its
    // record and cannot bring it back.
    ++_session;
    _deleteRecord();
    AuthScreenArgs args;
    args.message = message;
    if (_navigator)
        _navigator->pushAndClear(QStringLiteral("login"), QVariant::fromValue(args));
}

QCoro::Task<> AuthState::login(Json form)
{
    LoadingScope loading(this);
    const Lifetime::Watch alive = _lifetime.watch();
    form["token_name"] = toStd(deviceIdentifier());
    const Json response = co_await _client->post(QStringLiteral("/auth/login"), form);
    // A failed request throws at the wait above and leaves the user as it was. Storage is not
    // awaited, so the form can go on at once.
    if (alive)
        _setUser(decodeUser(userOf(response)));
}

QCoro::Task<OtpSendResult> AuthState::sendLoginOtp(QString phone)
{
    LoadingScope loading(this);
    Json body = Json::object();
    // Code requests share the endpoint of the password sign-in: the number travels under `email`,
    // and `send_otp` marks the request.
    body["email"] = toStd(phone);
    body["send_otp"] = true;
    const Json response = co_await _client->post(QStringLiteral("/auth/login"), body);
    co_return OtpSendResult::fromJson(response);
}

QCoro::Task<OtpVerifyResult> AuthState::verifyOtp(QString phone, QString code, std::optional<QString> name)
{
    LoadingScope loading(this);
    const Lifetime::Watch alive = _lifetime.watch();
    Json body = Json::object();
    body["phone"] = toStd(phone);
    body["otp"] = toStd(code);
    body["token_name"] = toStd(deviceIdentifier());
    if (name && !name->isEmpty())
        body["name"] = toStd(*name);
    const Json response = co_await _client->post(QStringLiteral("/auth/otp/verify"), body);
    // The type is tested first because value() throws on JSON that is no object. With `needs_name`
    // nobody is signed in yet; the form asks for a name and calls again.
    if (response.is_object() && toBool(response.value("needs_name", Json(false))))
        co_return OtpVerifyResult::needsName;
    // Awaited, unlike in login(), so loading stays true until the record has been dealt with.
    if (alive)
        co_await _setUser(decodeUser(userOf(response)));
    co_return OtpVerifyResult::loggedIn;
}

QCoro::Task<OtpSendResult> AuthState::sendPhoneVerificationOtp(QString phone)
{
    LoadingScope loading(this);
    Json body = Json::object();
    body["phone"] = toStd(phone);
    const Json response = co_await _client->post(QStringLiteral("/auth/phone/send-otp"), body);
    co_return OtpSendResult::fromJson(response);
}

QCoro::Task<RegisterResult> AuthState::register_(Json form)
{
    LoadingScope loading(this);
    const Lifetime::Watch alive = _lifetime.watch();
    form["token_name"] = toStd(deviceIdentifier());
    const Json response = co_await _client->post(QStringLiteral("/auth/register"), form);
    RegisterResult result;
    result.response = BootstrapDataResponse::fromJson(response);
    if (response.is_object()) {
        const auto v = response.find("phone_verification");
        // A null or any other type counts as no phone verification.
        if (v != response.end() && v->is_object())
            result.phoneVerification = OtpSendResult::fromJson(*v);
    }
    // A registration answered without a user still returns its result, but signs nobody in.
    if (alive && result.response.data.user)
        _setUser(decodeUser(*result.response.data.user));
    co_return result;
}

QCoro::Task<std::optional<QString>> AuthState::sendPasswordResetLink(QString emailOrPhone)
{
    LoadingScope loading(this);
    Json body = Json::object();
    body["email"] = toStd(emailOrPhone);
    const Json response = co_await _client->post(QStringLiteral("/auth/password/email"), body);
    // Only a string under `data` is text to show; any other shape gives none.
    if (response.is_object()) {
        const auto d = response.find("data");
        if (d != response.end() && d->is_string())
            co_return toQt(d->get<std::string>());
    }
    co_return std::nullopt;
}
