#pragma once
// Companions of the entry record: its tags and the people who have access.
#include "core/json.h"
#include "drive/entry_permission.h"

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

// Readers shared by the entry records: absent or null gives none; a value of
// another type throws std::invalid_argument naming the key.
namespace entryjson {
std::optional<QString> optText(const Json &j, const char *key);
std::optional<qint64> optInt(const Json &j, const char *key);
std::optional<bool> optBool(const Json &j, const char *key);
QString reqText(const Json &j, const char *key);
qint64 reqInt(const Json &j, const char *key);
Json textOrNull(const std::optional<QString> &v);
Json intOrNull(const std::optional<qint64> &v);
} // namespace entryjson
