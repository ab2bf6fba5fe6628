#include "entries/file_entry_user.h"

#include <stdexcept>



using namespace jsonfield;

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
    if (auto it = j.find("entry_permissions"); it != j.end())
        u.entryPermissions = SharedEntryPermissions::fromJson(*it);
    u.displayName = optText(j, "display_name");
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
