/*
 * Builds one map of messages for a form's fields from two sources: the subclass's own checks and
 * the field errors last set from the backend. A subclass names its fields in fieldKeys() and
 * checks them in localCheck(); validate() combines both sources and publishes the result. Loading
 * and password visibility are not stored here but read from the AuthState, whose change signals
 * are passed on.
 */
#include "auth/auth_form.h"

#include "auth/auth_state.h"
#include "core/backend_error.h"
#include "core/screen_services.h"


AuthForm::AuthForm(const AuthFormServices &services, QObject *parent)
    : QObject(parent)
    , _auth(services.auth)
    , _navigator(services.navigator)
    , _snackBars(services.snackBars)
{
    connectState();
}

void AuthForm::showSnackBar(const QString &message) const
{
    _snackBars->presentSnackBar(message);
}

AuthState *AuthForm::authState() const
{
    return _auth;
}

// A null state is accepted: loading() and passwordVisible() then read false.
void AuthForm::setAuthState(AuthState *state)
{
    if (_auth == state)
        return;
    // Without this the previous state would go on triggering this form's signals.
    if (_auth)
        disconnect(_auth, nullptr, this, nullptr);
    _auth = state;
    connectState();
    // The new state may hold other values than the old one, so bindings to all three properties
    // must read again.
    Q_EMIT authStateChanged();
    Q_EMIT loadingChanged();
    Q_EMIT passwordVisibleChanged();
}

void AuthForm::connectState()
{
    if (!_auth)
        return;
    connect(_auth, &AuthState::loadingChanged, this, &AuthForm::loadingChanged);
    connect(_auth, &AuthState::passwordVisibleChanged, this, &AuthForm::passwordVisibleChanged);
}

bool AuthForm::loading() const
{
    return _auth && _auth->loading();
}

bool AuthForm::passwordVisible() const
{
    return _auth && _auth->passwordVisible();
}

void AuthForm::togglePasswordView()
{
    if (_auth)
        _auth->togglePasswordView(_auth->passwordVisible());
}

void AuthForm::applyFieldErrors(const QVariantMap &errors)
{
    setFieldErrors(variantToJson(errors));
    validate();
}

std::optional<QString> AuthForm::fieldError(const QString &key) const
{
    const auto it = _fieldErrors.find(toStd(key));
    if (it == _fieldErrors.end() || !it->is_string())
        return std::nullopt;
    return toQt(it->get<std::string>());
}

void AuthForm::setFieldErrors(Json errors)
{
    // Anything but an object becomes an empty object, so fieldError() can look up keys without
    // checking the type.
    _fieldErrors = errors.is_object() ? std::move(errors) : Json::object();
}

void AuthForm::clearMessages()
{
    if (_messages.isEmpty())
        return;
    _messages.clear();
    Q_EMIT messagesChanged();
}

bool AuthForm::validate()
{
    QVariantMap messages;
    // The local message wins over the backend's. With an empty e-mail and a backend error for
    // "email", the user sees the empty-field text.
    for (const QString &key : fieldKeys()) {
        std::optional<QString> message = localCheck(key);
        if (!message)
            message = fieldError(key);
        if (message)
            messages.insert(key, *message);
    }
    if (messages != _messages) {
        _messages = messages;
        Q_EMIT messagesChanged();
    }
    return messages.isEmpty();
}

void AuthForm::showBackendError(const BackendError &error)
{
    if (!error.errors.is_object() || error.errors.empty()) {
        showSnackBar(error.message);
        return;
    }
    // The errors must be stored first, because validate() reads them to build the messages.
    setFieldErrors(error.errors);
    validate();
}
