/*
 * Converts the user's rights and the sharing levels between enum values, flags and the backend's
 * JSON. The user's own rights are a list read from a permission map, whereas a shared person's
 * rights are three flags that fromName() and level() translate to and from one chosen level.
 */
#include "entries/entry_permission.h"

#include "core/app_http_client.h"

#include <stdexcept>

QString entryPermissionName(EntryPermission p)
{
    switch (p) {
    case EntryPermission::download:
        return QStringLiteral("download");
    case EntryPermission::update:
        return QStringLiteral("update");
    case EntryPermission::delete_:
        return QStringLiteral("delete");
    }
    return QStringLiteral("update");
}

QList<EntryPermission> buildPermissionList(const Json &map)
{
    QList<EntryPermission> list;
    if (map.is_null())
        return list;
    if (!map.is_object())
        throw std::invalid_argument("entry: permissions is not a map");
    // The first false ends the reading, whatever follows: delete true, download false, update true
    // gives a list with delete alone. Values after that point are not checked for their type
    // either.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.value().is_boolean())
            throw std::invalid_argument("entry: permission " + it.key() + " is not a truth value");
        if (!it.value().get<bool>())
            break;
        // A true key other than the two named here counts as update, so update can appear in the
        // list more than once.
        const std::string &key = it.key();
        if (key == "files.download")
            list.append(EntryPermission::download);
        else if (key == "files.delete")
            list.append(EntryPermission::delete_);
        else
            list.append(EntryPermission::update);
    }
    return list;
}

QString permissionsText(const QList<EntryPermission> &permissions)
{
    Json map = Json::object();
    // A permission listed twice writes the same key again and so yields one pair.
    for (EntryPermission p : permissions)
        map["files." + entryPermissionName(p).toStdString()] = true;
    return toQt(map.dump());
}

// Inside the initialisers the names mean the parameters, not the members. Passing true, false,
// false therefore sets all three flags.
SharedEntryPermissions::SharedEntryPermissions(bool edit, bool view, bool download)
    : edit(edit)
    , view(edit || view)
    , download(edit || download)
{
}

SharedEntryPermissions SharedEntryPermissions::fromJson(const Json &j)
{
    if (!j.is_object())
        return {};
    // A missing flag counts as false, and the constructor then widens the result: a lone true
    // "edit" also grants view and download.
    auto flag = [&j](const char *key) {
        auto it = j.find(key);
        return it != j.end() && toBool(*it);
    };
    return {flag("edit"), flag("view"), flag("download")};
}

Json SharedEntryPermissions::toJson() const
{
    Json j = Json::object();
    j["edit"] = edit;
    j["view"] = view;
    j["download"] = download;
    return j;
}

SharedEntryPermissions SharedEntryPermissions::fromName(EntryPermissionName name)
{
    switch (name) {
    case EntryPermissionName::edit:
        return {true, true, true};
    case EntryPermissionName::download:
        return {false, true, true};
    case EntryPermissionName::view:
        break;
    }
    return {false, true, false};
}

EntryPermissionName SharedEntryPermissions::level() const
{
    // Strongest level first: edit implies download, so testing download earlier would report an
    // editor as a downloader. With no flag set the answer is still view.
    if (edit)
        return EntryPermissionName::edit;
    if (download)
        return EntryPermissionName::download;
    return EntryPermissionName::view;
}

const QMap<EntryPermissionName, QString> &SharedEntryPermissions::displayNames()
{
    static const QMap<EntryPermissionName, QString> names{
        {EntryPermissionName::edit, QStringLiteral("می تواند ویرایش کند")},
        {EntryPermissionName::view, QStringLiteral("می تواند مشاهده کند")},
        {EntryPermissionName::download, QStringLiteral("می تواند دانلود کند")},
    };
    return names;
}
