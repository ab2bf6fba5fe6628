#include "auth/auth_types.h"

#include <stdexcept>

namespace {

std::optional<QString> optText(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return toQt(it->get<std::string>());
}

int intOr(const Json &j, const char *key, int fallback)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return fallback;
    if (!it->is_number_integer())
        throw std::runtime_error(std::string("one-time code answer: ") + key + " is not an integer");
    return it->get<int>();
}

} // namespace

OtpSendResult OtpSendResult::fromJson(const Json &j)
{
    OtpSendResult r;
    if (!j.is_object())
        return r;
    const auto sent = j.find("otp_sent");
    r.otpSent = !(sent != j.end() && sent->is_boolean() && !sent->get<bool>());
    r.phone = optText(j, "phone");
    r.message = optText(j, "message");
    r.expiresIn = intOr(j, "expires_in", 300);
    r.resendAfter = intOr(j, "resend_after", 30);
    r.codeLength = intOr(j, "code_length", 6);
    return r;
}
