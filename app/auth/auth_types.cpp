/*
 * Decodes the answer to a one-time-code request leniently: missing keys take defaults, and a body
 * that is not an object gives a default result.
 */
#include "auth/auth_types.h"

#include "core/json_fields.h"

#include <stdexcept>

using jsonfield::intOrThrow;
using jsonfield::textOrNone;

OtpSendResult OtpSendResult::fromJson(const Json &j)
{
    OtpSendResult r;
    if (!j.is_object())
        return r;
    const auto sent = j.find("otp_sent");
    // A missing key, null or even the number 0 counts as sent.
    r.otpSent = !(sent != j.end() && sent->is_boolean() && !sent->get<bool>());
    r.phone = textOrNone(j, "phone");
    r.message = textOrNone(j, "message");
    r.expiresIn = int(intOrThrow(j, "expires_in").value_or(300));
    r.resendAfter = int(intOrThrow(j, "resend_after").value_or(30));
    r.codeLength = int(intOrThrow(j, "code_length").value_or(6));
    return r;
}
