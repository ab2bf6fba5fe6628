#pragma once
#include "core/json_fields.h"
// Companions of the entry record: its tags and the people who have access.
#include "core/json.h"
#include "entries/entry_permission.h"

#include <QString>
#include <optional>

struct Tag
{
    std::optional<qint64> id;
    std::optional<QString> name;

    static Tag fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
    bool operator==(const Tag &) const = default;
};

/// A person with access to an entry, owner included.
struct FileEntryUser
{
    std::optional<QString> email;
    std::optional<qint64> id;
    /// An address, possibly relative to the backend.
    std::optional<QString> avatar;
    std::optional<bool> ownsEntry;
    SharedEntryPermissions entryPermissions;
    std::optional<QString> displayName;

    static FileEntryUser fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
    bool operator==(const FileEntryUser &) const = default;
};

