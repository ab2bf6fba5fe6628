/*
 * Turns the backend's JSON for a link into a ShareableLink and back, and builds its public
 * address. fromJson reads field by field and throws on the first bad one, so a caller gets a whole
 * link or an exception. A password becomes passwordMarker on the way in, and toJson writes that
 * marker out again. The hash check in fromJson and address() belong together, because address()
 * appends the hash unescaped.
 */
#include "sharing/shareable_link.h"

#include "core/json_fields.h"

#include <stdexcept>

using namespace jsonfield;

const QString ShareableLink::passwordMarker = QStringLiteral("__unchanged__");

static QDateTime readTime(const QString &text)
{
    // Converted to UTC, so the times of a link share one zone; a reader that wants the local day
    // must convert back.
    return parseIsoDateTime(text).toUTC();
}

ShareableLink ShareableLink::fromJson(const Json &j)
{
    if (!j.is_object())
        throw std::invalid_argument("link: not an object");
    ShareableLink l;
    l.id = requiredInt(j, "id");
    l.hash = requiredText(j, "hash");
    l.userId = requiredInt(j, "user_id");
    l.entryId = requiredInt(j, "entry_id");
    // A flag without a value counts as off, so a link never grants more than the answer states.
    l.allowEdit = boolOrThrow(j, "allow_edit").value_or(false);
    l.allowDownload = boolOrThrow(j, "allow_download").value_or(false);
    // Whatever the backend sends for a password stays out of memory: only its presence counts.
    if (auto it = j.find("password"); it != j.end() && !it->is_null())
        l.password = passwordMarker;
    if (auto t = textOrThrow(j, "expires_at"))
        l.expiresAt = readTime(*t);
    l.createdAt = readTime(requiredText(j, "created_at"));
    l.updatedAt = readTime(requiredText(j, "updated_at"));
    l.singleUse = boolOrThrow(j, "single_use").value_or(false);
    if (auto it = j.find("entry"); it != j.end() && !it->is_null())
        l.entry = FileEntry::fromJson(*it);
    // The hash ends a public address: anything but letters and digits could
    // turn it into another address.
    for (const QChar c : std::as_const(l.hash)) {
        if (!(c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') || (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z')))
            throw std::invalid_argument("link: the hash holds characters other than letters and digits");
    }
    // The loop above lets an empty hash through, and the address would then end at "/drive/s/".
    if (l.hash.isEmpty())
        throw std::invalid_argument("link: empty hash");
    return l;
}

Json ShareableLink::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["hash"] = toStd(hash);
    j["user_id"] = userId;
    j["entry_id"] = entryId;
    j["allow_edit"] = allowEdit;
    j["allow_download"] = allowDownload;
    // After fromJson this is the marker or null, never a real password.
    j["password"] = textOrNull(password);
    j["expires_at"] = expiresAt ? Json(toStd(toIsoDateTime(*expiresAt))) : Json(nullptr);
    j["created_at"] = toStd(toIsoDateTime(createdAt));
    j["updated_at"] = toStd(toIsoDateTime(updatedAt));
    j["single_use"] = singleUse;
    j["entry"] = entry ? entry->toJson() : Json(nullptr);
    return j;
}

QString ShareableLink::address(const QString &backendAddress) const
{
    return backendAddress + QStringLiteral("/drive/s/") + hash;
}
