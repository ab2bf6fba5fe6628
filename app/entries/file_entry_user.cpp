/*
 * Reads and writes an entry's tags and people as JSON objects. Both readers throw on anything but
 * an object, which also fails the entry being read, and both writers emit their full set of keys,
 * with null for unset optionals.
 */
#include "entries/file_entry_user.h"

#include <stdexcept>



using namespace jsonfield;

Tag Tag::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::invalid_argument("entry: a tag is not an object");
    return {intOrThrow(j, "id"), textOrThrow(j, "name")};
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
    u.email = textOrThrow(j, "email");
    u.id = intOrThrow(j, "id");
    u.avatar = textOrThrow(j, "avatar");
    u.ownsEntry = boolOrThrow(j, "owns_entry");
    // Without the key the default-constructed permissions stay; a key holding null still goes to
    // SharedEntryPermissions::fromJson.
    if (auto it = j.find("entry_permissions"); it != j.end())
        u.entryPermissions = SharedEntryPermissions::fromJson(*it);
    u.displayName = textOrThrow(j, "display_name");
    return u;
}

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
