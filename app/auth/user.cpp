/*
 * Converts a user record between JSON and the User struct. fromJson and toJson use the same set of
 * keys, so a new field has to be added to both or it is lost when a record is written and read
 * again. The two dates are mandatory, while the other fields are optional and become null in the
 * output when empty. The raw variants only add parsing and printing around these two.
 */
#include "auth/user.h"

#include "core/json_fields.h"

#include <stdexcept>

namespace {

// A null or numeric value is refused just like a missing key, and the exception names the key.
QDateTime requiredDate(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        throw std::runtime_error(std::string("user record without ") + key);
    return parseIsoDateTime(toQt(it->get<std::string>()));
}

} // namespace

using jsonfield::intConvertingOrNone;
using jsonfield::intOrNull;
using jsonfield::textConverting;
using jsonfield::textOrNull;

User User::fromJson(const Json &j)
{
    // Checked up front so that a list or a bare value fails with a clear message before any key is
    // looked up.
    if (!j.is_object())
        throw std::runtime_error("user record is not an object");
    User u;
    u.id = intConvertingOrNone(j, "id");
    u.username = textConverting(j, "username");
    u.firstName = textConverting(j, "first_name");
    u.lastName = textConverting(j, "last_name");
    u.gender = textConverting(j, "gender");
    u.email = textConverting(j, "email");
    u.createdAt = requiredDate(j, "created_at");
    u.updatedAt = requiredDate(j, "updated_at");
    u.language = textConverting(j, "language");
    u.country = textConverting(j, "country");
    u.timezone = textConverting(j, "timezone");
    u.avatar = textConverting(j, "avatar");
    u.availableSpace = intConvertingOrNone(j, "available_space");
    // An absent date leaves the field empty, unlike created_at, which throws.
    if (const auto v = textConverting(j, "email_verified_at"))
        u.emailVerifiedAt = parseIsoDateTime(*v);
    u.displayName = textConverting(j, "display_name");
    u.accessToken = textConverting(j, "access_token");
    u.fcmToken = textConverting(j, "fcm_token");
    return u;
}

Json User::toJson() const
{
    Json j = Json::object();
    j["id"] = intOrNull(id);
    j["username"] = textOrNull(username);
    j["first_name"] = textOrNull(firstName);
    j["last_name"] = textOrNull(lastName);
    j["gender"] = textOrNull(gender);
    j["email"] = textOrNull(email);
    j["created_at"] = toStd(toIsoDateTime(createdAt));
    j["updated_at"] = toStd(toIsoDateTime(updatedAt));
    j["language"] = textOrNull(language);
    j["country"] = textOrNull(country);
    j["timezone"] = textOrNull(timezone);
    j["avatar"] = textOrNull(avatar);
    j["available_space"] = intOrNull(availableSpace);
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    j["email_verified_at"] = emailVerifiedAt ? Json(toStd(toIsoDateTime(*emailVerifiedAt))) : Json(nullptr);
    j["display_name"] = textOrNull(displayName);
    j["access_token"] = textOrNull(accessToken);
    j["fcm_token"] = textOrNull(fcmToken);
    return j;
}

User User::fromRawJson(const QByteArray &text)
{
    // Errors from parsing and from fromJson both reach the caller, as nothing is caught here.
    return fromJson(parseJson(text));
}

QByteArray User::toRawJson() const
{
    return dumpJson(toJson());
}
