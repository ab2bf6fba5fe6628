/*
 * Declares the form behind the password-reset page, which adds one e-mail field and its submission
 * to the shared validation of AuthForm.
 */
#pragma once
#include "auth/auth_form.h"

#include <QCoroTask>

/// The password-reset request page.
class ForgotPasswordState : public AuthForm
{
    Q_OBJECT
    Q_PROPERTY(QString email MEMBER _email NOTIFY fieldsChanged)
public:
    explicit ForgotPasswordState(const AuthFormServices &services, QObject *parent = nullptr);

    // Does nothing while a sign-in call runs or when the field has a message.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void fieldsChanged();

protected:
    [[nodiscard]] QStringList fieldKeys() const override;
    [[nodiscard]] std::optional<QString> localCheck(const QString &key) const override;

private:
    QCoro::Task<> _sendResetLink(QString email);
    QString _email;
};
