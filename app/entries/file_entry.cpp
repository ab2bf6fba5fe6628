/*
 * Converts drive entries between JSON and FileEntry. One reader, fromJson, takes both written
 * shapes: the plain form with real booleans and arrays, and the row form with 0/1 flags and with
 * users and tags packed into JSON text. decodedMember hides that difference for the lists, while
 * readTime settles the time zone of each timestamp. The starred state has no field of its own; it
 * exists as a tag named "starred".
 */
#include "entries/file_entry.h"

#include "core/app_http_client.h"
#include "core/json_fields.h"

#include <stdexcept>

using namespace jsonfield;

// Local times are printed as they stand, because toUTC() would shift the digits and add a "Z".
// Other times are converted first: 12:00 at +03:30 becomes 08:30:00.000Z.
QString entryTimeText(const QDateTime &dt)
{
    if (dt.timeSpec() == Qt::LocalTime)
        return dt.toString(Qt::ISODateWithMs);
    return dt.toUTC().toString(Qt::ISODateWithMs);
}

static QDateTime readTime(const QString &text)
{
    QDateTime dt = parseIsoDateTime(text);
    // A time with an offset is held as UTC, so that it is written back with "Z".
    if (dt.timeSpec() == Qt::OffsetFromUTC || dt.timeSpec() == Qt::TimeZone)
        dt = dt.toUTC();
    return dt;
}

/// A member holding a JSON value, or the JSON text of one; null when absent.
static Json decodedMember(const Json &j, const char *key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    // The row form arrives here: toJson dumps users and tags to strings, so the text "[]" and a
    // real [] both end up as an empty array.
    if (it->is_string())
        return parseJson(QByteArray::fromStdString(it->get<std::string>()));
    return *it;
}

// T must offer a static fromJson(const Json &). An absent or null member gives an empty list, any
// other non-array throws, and one bad element fails the whole list because its exception is not
// caught here.
template<class T>
static QList<T> readList(const Json &j, const char *key)
{
    const Json list = decodedMember(j, key);
    QList<T> out;
    if (list.is_null())
        return out;
    if (!list.is_array())
        throw std::invalid_argument(std::string("entry: \"") + key + "\" is not a list");
    for (const Json &e : list)
        out.append(T::fromJson(e));
    return out;
}

FileEntry FileEntry::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::invalid_argument("entry: not an object");
    FileEntry e;
    e.id = requiredInt(j, "id");
    e.name = requiredText(j, "name");
    e.description = textOrThrow(j, "description");
    e.fileName = textOrThrow(j, "file_name");
    e.mime = textOrThrow(j, "mime");
    e.fileSize = intOrThrow(j, "file_size");
    e.parentId = intOrThrow(j, "parent_id");
    e.password = textOrThrow(j, "password");
    e.createdAt = readTime(requiredText(j, "created_at"));
    e.updatedAt = readTime(requiredText(j, "updated_at"));
    if (auto t = textOrThrow(j, "deleted_at"))
        e.deletedAt = readTime(*t);
    e.path = requiredText(j, "path");
    e.diskPrefix = textOrThrow(j, "disk_prefix");
    e.type = requiredText(j, "type");
    e.extension = textOrThrow(j, "extension");
    // Without the key the default, not public, stays.
    if (auto it = j.find("public"); it != j.end())
        e.isPublic = toBool(*it);
    // Integers are taken first because a row stores 1 or 0. An unset thumbnail is also written to
    // a row as 0, so it comes back from there as false, not as unset.
    if (auto it = j.find("thumbnail"); it != j.end() && it->is_number_integer())
        e.thumbnail = toBool(*it);
    else
        e.thumbnail = boolOrThrow(j, "thumbnail");
    e.workspaceId = intOrThrow(j, "workspace_id");
    e.hash = requiredText(j, "hash");
    e.url = textOrThrow(j, "url");
    e.users = readList<FileEntryUser>(j, "users");
    e.tags = readList<Tag>(j, "tags");
    e.permissions = buildPermissionList(decodedMember(j, "permissions"));
    e.downloadFingerprint = textOrThrow(j, "download_fingerprint");
    return e;
}

FileEntry FileEntry::fromRawJson(const QByteArray &text)
{
    return fromJson(parseJson(text));
}

Json FileEntry::toJson(bool forLocalSql) const
{
    Json users_ = Json::array();
    for (const FileEntryUser &u : users)
        users_.push_back(u.toJson());
    Json tags_ = Json::array();
    for (const Tag &t : tags)
        tags_.push_back(t.toJson());

    Json j = Json::object();
    j["id"] = id;
    j["name"] = name.toStdString();
    j["description"] = textOrNull(description);
    j["file_name"] = textOrNull(fileName);
    j["mime"] = textOrNull(mime);
    j["file_size"] = intOrNull(fileSize);
    j["parent_id"] = intOrNull(parentId);
    j["password"] = textOrNull(password);
    j["created_at"] = entryTimeText(createdAt).toStdString();
    j["updated_at"] = entryTimeText(updatedAt).toStdString();
    j["deleted_at"] = deletedAt ? Json(entryTimeText(*deletedAt).toStdString()) : Json(nullptr);
    j["path"] = path.toStdString();
    j["disk_prefix"] = textOrNull(diskPrefix);
    j["type"] = type.toStdString();
    j["extension"] = textOrNull(extension);
    // Only the flags, users and tags differ between the forms; a change to any other key affects
    // both.
    if (forLocalSql) {
        j["public"] = isPublic ? 1 : 0;
        j["thumbnail"] = thumbnail.value_or(false) ? 1 : 0;
    } else {
        j["public"] = isPublic;
        j["thumbnail"] = thumbnail ? Json(*thumbnail) : Json(nullptr);
    }
    j["workspace_id"] = intOrNull(workspaceId);
    j["hash"] = hash.toStdString();
    j["url"] = textOrNull(url);
    // dump() turns each array into a single text value that fits one column of a flat row;
    // decodedMember parses it again on reading.
    j["users"] = forLocalSql ? Json(users_.dump()) : users_;
    j["tags"] = forLocalSql ? Json(tags_.dump()) : tags_;
    j["download_fingerprint"] = textOrNull(downloadFingerprint);
    // Permissions are text in both forms, unlike users and tags, which is why fromJson passes them
    // through decodedMember as well.
    j["permissions"] = permissionsText(permissions).toStdString();
    return j;
}

// Gives the plain form, since toJson runs with its default argument.
QByteArray FileEntry::toRawJson() const
{
    return dumpJson(toJson());
}

// The match is by name and case-sensitive; a tag whose name is unset compares unequal and is
// skipped.
bool FileEntry::isStarred() const
{
    for (const Tag &t : tags)
        if (t.name == QLatin1String("starred"))
            return true;
    return false;
}

void FileEntry::addToStarred()
{
    // The check keeps a repeated call from adding a second "starred" tag. Only this object
    // changes; nothing is sent to the backend here.
    if (!isStarred())
        tags.append(Tag{1, QStringLiteral("starred")});
}

void FileEntry::removeFromStarred()
{
    // Drops every tag of that name whatever its id, so duplicates received from outside go too.
    tags.removeIf([](const Tag &t) { return t.name == QLatin1String("starred"); });
}
