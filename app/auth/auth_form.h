#pragma once
#include "auth/auth_state.h"
#include "core/json.h"
#include "core/lifetime.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class Navigator;
class SnackBarPresenter;

/// What a sign-in form works with; none of them may be null.
struct AuthFormServices
{
    AuthState *auth = nullptr;
    /// Where the form leads on after a success.
    Navigator *navigator = nullptr;
    /// Backend messages that name no field.
    SnackBarPresenter *snackBars = nullptr;
};

/// Shared state of a sign-in form: the messages shown under its fields and the
/// field-error pattern that puts the backend's `errors` under the fields they name.
class AuthForm : public QObject
{
    Q_OBJECT
    /// Field key -> message shown under that field (after the last validation).
    Q_PROPERTY(QVariantMap messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool passwordVisible READ passwordVisible NOTIFY passwordVisibleChanged)
    /// The sign-in state; the one handed in at construction unless set.
    Q_PROPERTY(AuthState *authState READ authState WRITE setAuthState NOTIFY authStateChanged)
public:
    explicit AuthForm(const AuthFormServices &services, QObject *parent = nullptr);

    [[nodiscard]] QVariantMap messages() const { return _messages; }
    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool passwordVisible() const;
    [[nodiscard]] AuthState *authState() const;
    void setAuthState(AuthState *state);

    Q_INVOKABLE void togglePasswordView();
    /// Puts field errors (field key -> message) under the fields, as a backend
    /// rejection does, and validates again.
    Q_INVOKABLE void applyFieldErrors(const QVariantMap &errors);
    /// Backend field errors in force (field key -> message).
    [[nodiscard]] const Json &fieldErrors() const { return _fieldErrors; }

Q_SIGNALS:
    void messagesChanged();
    void loadingChanged();
    void passwordVisibleChanged();
    void authStateChanged();

protected:
    /// The fields validated together, in order.
    [[nodiscard]] virtual QStringList fieldKeys() const = 0;
    /// The field's own checks; none when they pass.
    [[nodiscard]] virtual std::optional<QString> localCheck(const QString &key) const = 0;

    [[nodiscard]] Navigator *navigator() const { return _navigator; }
    void showSnackBar(const QString &message) const;

    /// The backend's message under a key, or none.
    [[nodiscard]] std::optional<QString> fieldError(const QString &key) const;
    void setFieldErrors(Json errors);
    void clearFieldErrors() { _fieldErrors = Json::object(); }
    void clearMessages();
    /// Runs every validator; each returns its own message or else the backend's
    /// error under its key. True when no field has a message.
    bool validate();
    /// Step 5 of the pattern: a snack bar without field errors, else the errors
    /// under the fields.
    void showBackendError(const BackendError &error);

private:
    void connectState();
    QPointer<AuthState> _auth;
    Navigator *_navigator;
    SnackBarPresenter *_snackBars;
    QVariantMap _messages;
    Json _fieldErrors = Json::object();

protected:
    /// For the forms' coroutines (last, so it ends before the other members go).
    Lifetime _lifetime;
};
