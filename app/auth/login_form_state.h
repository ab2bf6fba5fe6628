#pragma once
#include "auth/auth_form.h"

#include <QCoroTask>

/// The sign-in page: by one-time code (default) or by e-mail/phone and password.
class LoginFormState : public AuthForm
{
    Q_OBJECT
    Q_PROPERTY(LoginMode mode READ mode WRITE setMode NOTIFY modeChanged)
    /// The mode as a flag, for QML (true: password mode).
    Q_PROPERTY(bool passwordMode READ passwordMode WRITE setPasswordMode NOTIFY modeChanged)
    /// The mobile field of the code mode.
    Q_PROPERTY(QString phone MEMBER _phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER _email NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER _password NOTIFY fieldsChanged)
public:
    enum class LoginMode { otp, password };
    Q_ENUM(LoginMode)

    explicit LoginFormState(const AuthFormServices &services, QObject *parent = nullptr);

    [[nodiscard]] LoginMode mode() const { return _mode; }
    /// Switching clears the field errors.
    void setMode(LoginMode mode);
    [[nodiscard]] bool passwordMode() const { return _mode == LoginMode::password; }
    void setPasswordMode(bool on) { setMode(on ? LoginMode::password : LoginMode::otp); }

    /// Submits the form of the current mode.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void modeChanged();
    void fieldsChanged();

protected:
    [[nodiscard]] QStringList fieldKeys() const override;
    [[nodiscard]] std::optional<QString> localCheck(const QString &key) const override;

private:
    QCoro::Task<> _sendCode(QString phoneText);
    QCoro::Task<> _login(QString email, QString password);

    LoginMode _mode = LoginMode::otp;
    QString _phone;
    QString _email;
    QString _password;
};
