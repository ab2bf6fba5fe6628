#pragma once
// Records of the sign-in calls and the route arguments of the sign-in pages.
#include "core/bootstrap_data.h"
#include "core/json.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

/// The body of a one-time-code request.
struct OtpSendResult
{
    Q_GADGET
    Q_PROPERTY(bool otpSent MEMBER otpSent)
    Q_PROPERTY(QString phone READ phoneText)
    Q_PROPERTY(QString message READ messageText)
    Q_PROPERTY(int resendAfter MEMBER resendAfter)
    Q_PROPERTY(int codeLength MEMBER codeLength)
public:
    bool otpSent = true; ///< only an explicit false means not sent
    std::optional<QString> phone;
    std::optional<QString> message;
    int expiresIn = 300;
    int resendAfter = 30;
    int codeLength = 6;

    /// Throws std::runtime_error when a present number key is not an integer.
    static OtpSendResult fromJson(const Json &j);
    [[nodiscard]] QString phoneText() const { return phone.value_or(QString()); }
    [[nodiscard]] QString messageText() const { return message.value_or(QString()); }
    bool operator==(const OtpSendResult &) const = default;
};

enum class OtpVerifyResult { loggedIn, needsName };

/// Why the code page is shown.
class OtpPurposeNs
{
    Q_GADGET
public:
    enum class OtpPurpose { login, verifyPhone };
    Q_ENUM(OtpPurpose)
};
using OtpPurpose = OtpPurposeNs::OtpPurpose;

/// The registration response and, when it carried one, the phone verification.
struct RegisterResult
{
    BootstrapDataResponse response;
    std::optional<OtpSendResult> phoneVerification;
};

/// Arguments of the route "otpVerify".
struct OtpVerifyScreenArgs
{
    Q_GADGET
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(OtpPurposeNs::OtpPurpose purpose MEMBER purpose)
    Q_PROPERTY(OtpSendResult result MEMBER result)
public:
    QString phone;
    OtpPurpose purpose = OtpPurpose::login;
    OtpSendResult result;
};

/// Route arguments of a sign-in page with an optional message to show.
struct AuthScreenArgs
{
    Q_GADGET
    Q_PROPERTY(QString message READ messageText)
    Q_PROPERTY(bool hasMessage READ hasMessage)
public:
    std::optional<QString> message;
    [[nodiscard]] QString messageText() const { return message.value_or(QString()); }
    [[nodiscard]] bool hasMessage() const { return message.has_value(); }
};

Q_DECLARE_METATYPE(OtpSendResult)
Q_DECLARE_METATYPE(OtpVerifyScreenArgs)
Q_DECLARE_METATYPE(AuthScreenArgs)
