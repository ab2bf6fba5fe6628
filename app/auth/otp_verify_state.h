/*
 * Declares the state object a one-time-code page binds to, with read-only texts and flags computed
 * on demand from a few private fields. The purpose in _args is fixed by setArguments, while
 * _nameStep, _codeLength and the field errors change as the backend answers. Each property names
 * the signal after which its getter must be read again, so code that changes a field has to emit
 * the matching one. verify, resend and secondaryAction are the entry points for the page's
 * buttons.
 */
#pragma once
#include "auth/auth_form.h"
#include "auth/auth_types.h"

#include <QCoroTask>
#include <QTimer>
#include <QVariant>

/// The one-time-code page: the code step with its resend countdown, and the name
/// step a new account needs.
class OtpVerifyState : public AuthForm
{
    Q_OBJECT
    /// The route's OtpVerifyScreenArgs; setting them starts the countdown.
    Q_PROPERTY(QVariant arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(bool isLogin READ isLogin NOTIFY argumentsChanged)
    Q_PROPERTY(int codeLength READ codeLength NOTIFY stateChanged)
    Q_PROPERTY(int secondsUntilResend READ secondsUntilResend NOTIFY countdownChanged)
    Q_PROPERTY(bool canResend READ canResend NOTIFY countdownChanged)
    /// "ارسال مجدد کد تا mm:ss" in Persian digits, while a resend must wait.
    Q_PROPERTY(QString resendWaitText READ resendWaitText NOTIFY countdownChanged)
    Q_PROPERTY(bool nameStep READ nameStep NOTIFY stateChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString name MEMBER _name NOTIFY nameChanged)
    /// The backend's error shown under the code boxes.
    Q_PROPERTY(QString codeError READ codeError NOTIFY stateChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY stateChanged)
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY stateChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY argumentsChanged)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY argumentsChanged)
public:
    // The services are passed on to AuthForm; the page shows nothing useful until arguments are
    // set.
    explicit OtpVerifyState(const AuthFormServices &services, QObject *parent = nullptr);

    [[nodiscard]] QVariant arguments() const { return QVariant::fromValue(_args); }
    void setArguments(const QVariant &arguments);
    void setArguments(const OtpVerifyScreenArgs &arguments);

    // Any purpose other than login gets the phone verification texts and requests.
    [[nodiscard]] bool isLogin() const { return _args.purpose == OtpPurpose::login; }
    [[nodiscard]] int codeLength() const { return _codeLength; }
    [[nodiscard]] int secondsUntilResend() const { return _secondsUntilResend; }
    // Tests for zero or less, because the last tick can take the counter to -1.
    [[nodiscard]] bool canResend() const { return _secondsUntilResend <= 0; }
    [[nodiscard]] QString resendWaitText() const;
    [[nodiscard]] bool nameStep() const { return _nameStep; }
    [[nodiscard]] QString code() const { return _code; }
    void setCode(const QString &code);
    [[nodiscard]] QString codeError() const;
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString headerIcon() const;
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] QString secondaryLabel() const;
    [[nodiscard]] bool timerRunning() const { return _timer.isActive(); }

    Q_INVOKABLE void verify();
    Q_INVOKABLE void resend();
    /// "Edit the number" goes back; "verify later" opens the drive.
    Q_INVOKABLE void secondaryAction();

Q_SIGNALS:
    void argumentsChanged();
    // Covers what depends on _nameStep, _codeLength or the field errors. setArguments emits it
    // too, since the heading and subtitle also depend on the arguments.
    void stateChanged();
    void countdownChanged();
    void codeChanged();
    // Emitted by the property system when QML assigns a different name, as the property is bound
    // straight to _name.
    void nameChanged();

protected:
    [[nodiscard]] QStringList fieldKeys() const override;
    [[nodiscard]] std::optional<QString> localCheck(const QString &key) const override;

private:
    void startCountdown();
    void tick();
    // For error changes outside the coroutines: codeError is only read again after stateChanged.
    void setFieldErrorsAndNotify(Json errors);
    QCoro::Task<> _verify(QString code, std::optional<QString> name);
    QCoro::Task<> _resend();

    OtpVerifyScreenArgs _args;
    int _codeLength = 6;
    // Seconds left before a resend is offered; zero or less means it is offered now.
    int _secondsUntilResend = 0;
    // Set when the backend answers needsName and dropped when an error concerns the code.
    bool _nameStep = false;
    QString _code;
    QString _name;
    QTimer _timer;
};
