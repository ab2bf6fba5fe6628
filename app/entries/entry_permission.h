#pragma once
// The user's rights on an entry and the sharing levels offered for a person.
#include "core/json.h"

#include <QList>
#include <QMap>
#include <QString>

/// What the signed-in user may do with an entry ("files." + member name).
enum class EntryPermission { download, update, delete_ };

/// Member name as stored and as used in "files.<name>".
QString entryPermissionName(EntryPermission p);

/// Reads the backend's permission map as a prefix: entries are taken in the map's
/// order while their value is true. Throws on a value that is not a truth value.
QList<EntryPermission> buildPermissionList(const Json &map);
/// JSON text {"files.download":true,...}, one pair per permission in list order.
QString permissionsText(const QList<EntryPermission> &permissions);

/// The level chosen for a person when sharing.
enum class EntryPermissionName { edit, view, download };

/// What a person may do with a shared entry. Editing implies viewing and downloading.
struct SharedEntryPermissions
{
    bool edit = false;
    bool view = false;
    bool download = false;

    SharedEntryPermissions() = default;
    SharedEntryPermissions(bool edit, bool view, bool download);

    static SharedEntryPermissions fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
    static SharedEntryPermissions fromName(EntryPermissionName name);
    /// edit, else download, else view.
    [[nodiscard]] EntryPermissionName level() const;
    static const QMap<EntryPermissionName, QString> &displayNames();

    bool operator==(const SharedEntryPermissions &) const = default;
};
