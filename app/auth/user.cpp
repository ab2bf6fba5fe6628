#include "auth/user.h"

#include "core/bootstrap_data.h"
#include "core/json_fields.h"

#include <stdexcept>

namespace {

std::optional<QString> optText(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return toQt(it->get<std::string>());
    // Some backends send numbers where texts are expected (ids as usernames).
    return toQt(it->dump());
}

std::optional<qint64> optInt(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number())
        return static_cast<qint64>(it->get<double>());
    if (it->is_string()) {
        bool ok = false;
        const qint64 v = toQt(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

QDateTime requiredDate(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        throw std::runtime_error(std::string("user record without ") + key);
    return parseIsoDateTime(toQt(it->get<std::string>()));
}

} // namespace

using jsonfield::intOrNull;
using jsonfield::textOrNull;

User User::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::runtime_error("user record is not an object");
    User u;
    u.id = optInt(j, "id");
    u.username = optText(j, "username");
    u.firstName = optText(j, "first_name");
    u.lastName = optText(j, "last_name");
    u.gender = optText(j, "gender");
    u.email = optText(j, "email");
    u.createdAt = requiredDate(j, "created_at");
    u.updatedAt = requiredDate(j, "updated_at");
    u.language = optText(j, "language");
    u.country = optText(j, "country");
    u.timezone = optText(j, "timezone");
    u.avatar = optText(j, "avatar");
    u.availableSpace = optInt(j, "available_space");
    if (const auto v = optText(j, "email_verified_at"))
        u.emailVerifiedAt = parseIsoDateTime(*v);
    u.displayName = optText(j, "display_name");
    u.accessToken = optText(j, "access_token");
    u.fcmToken = optText(j, "fcm_token");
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
    j["email_verified_at"] = emailVerifiedAt ? Json(toStd(toIsoDateTime(*emailVerifiedAt))) : Json(nullptr);
    j["display_name"] = textOrNull(displayName);
    j["access_token"] = textOrNull(accessToken);
    j["fcm_token"] = textOrNull(fcmToken);
    return j;
}

User User::fromRawJson(const QByteArray &text)
{
    return fromJson(parseJson(text));
}

QByteArray User::toRawJson() const
{
    return dumpJson(toJson());
}
