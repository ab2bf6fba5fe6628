/*
 * Converts tags and entry users between JSON and their structs through small typed readers and
 * writers. The readers treat a missing key and an explicit null alike but throw
 * std::invalid_argument for a wrong type, so bad data stops the conversion instead of becoming a
 * default. The writers turn an absent value into null, which the readers take back as absent.
 */
#include "drive/file_entry_user.h"

#include <stdexcept>

namespace entryjson {

static std::invalid_argument typeError(const char *key)
{
    return std::invalid_argument(std::string("entry: \"") + key + "\" has a wrong type");
}

// The pointer refers into j, so it is valid only while j lives unchanged.
static const Json *find(const Json &j, const char *key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> optText(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw typeError(key);
    return toQt(v->get<std::string>());
}

std::optional<qint64> optInt(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    // No conversion takes place: 3 passes, while 3.0 and "3" are refused.
    if (!v->is_number_integer())
        throw typeError(key);
    return v->get<qint64>();
}

std::optional<bool> optBool(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw typeError(key);
    return v->get<bool>();
}

// Checking for presence first makes the dereference valid, because optText then either returns a
// value or throws for a wrong type.
QString reqText(const Json &j, const char *key)
{
    if (!find(j, key))
        throw std::invalid_argument(std::string("entry: \"") + key + "\" is missing");
    return *optText(j, key);
}

qint64 reqInt(const Json &j, const char *key)
{
    if (!find(j, key))
        throw std::invalid_argument(std::string("entry: \"") + key + "\" is missing");
    return *optInt(j, key);
}

Json textOrNull(const std::optional<QString> &v)
{
    return v ? Json(v->toStdString()) : Json(nullptr);
}

Json intOrNull(const std::optional<qint64> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

} // namespace entryjson

using namespace entryjson;

// Both members may be absent, so an empty object is a valid tag; anything but an object throws.
Tag Tag::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::invalid_argument("entry: a tag is not an object");
    return {optInt(j, "id"), optText(j, "name")};
}

Json Tag::toJson() const
{
    Json j = Json::object();
    j["id"] = intOrNull(id);
    j["name"] = textOrNull(name);
    return j;
}

FileEntryUser FileEntryUser::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::invalid_argument("entry: a user is not an object");
    FileEntryUser u;
    u.email = optText(j, "email");
    u.id = optInt(j, "id");
    u.avatar = optText(j, "avatar");
    u.ownsEntry = optBool(j, "owns_entry");
    // Unlike the other keys, a null here is handed on, so SharedEntryPermissions::fromJson decides
    // what it means. A missing key leaves the permissions at their initial value.
    if (auto it = j.find("entry_permissions"); it != j.end())
        u.entryPermissions = SharedEntryPermissions::fromJson(*it);
    u.displayName = optText(j, "display_name");
    return u;
}

// Writes all six keys even when their values are absent, so the object's shape does not depend on
// the data.
Json FileEntryUser::toJson() const
{
    Json j = Json::object();
    j["email"] = textOrNull(email);
    j["id"] = intOrNull(id);
    j["avatar"] = textOrNull(avatar);
    j["owns_entry"] = ownsEntry ? Json(*ownsEntry) : Json(nullptr);
    j["entry_permissions"] = entryPermissions.toJson();
    j["display_name"] = textOrNull(displayName);
    return j;
}
