/*
 * Declares the form state behind a registration page: QML writes the fields directly, submit reads
 * them, and the AuthForm overrides supply the keys and checks that validation uses.
 */
#pragma once
#include "auth/auth_form.h"

#include <QCoroTask>

/// The registration page.
class RegisterFormState : public AuthForm
{
    Q_OBJECT
    Q_PROPERTY(QString email MEMBER _email NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER _phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER _password NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordConfirmation MEMBER _passwordConfirmation NOTIFY fieldsChanged)
public:
    explicit RegisterFormState(const AuthFormServices &services, QObject *parent = nullptr);

    Q_INVOKABLE void submit();
    /// "Quick registration with the mobile number only": the sign-in page in code mode.
    Q_INVOKABLE void registerWithMobile();

Q_SIGNALS:
    // Shared by all four fields, so a change to one makes bindings on the others read again too.
    void fieldsChanged();

protected:
    [[nodiscard]] QStringList fieldKeys() const override;
    [[nodiscard]] std::optional<QString> localCheck(const QString &key) const override;

private:
    // Owns its copy of the form, as submit returns before the request ends.
    QCoro::Task<> _register(Json form);

    QString _email;
    QString _phone;
    QString _password;
    QString _passwordConfirmation;
};
