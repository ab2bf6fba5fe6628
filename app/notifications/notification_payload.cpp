/*
 * Converts notification payloads between JSON and plain structs. Both raw-text readers go through
 * parseObject, which turns unusable text into an empty object, so a damaged payload yields default
 * fields instead of an exception. The file-shared variant reuses the base conversion for notifId
 * and adds its own fields.
 */
#include "notifications/notification_payload.h"

#include "core/json_fields.h"

namespace {

Json parseObject(const QString &text)
{
    try {
        Json j = parseJson(text.toUtf8());
        if (j.is_object())
            return j;
    } catch (const std::exception &) {
    }
    return Json::object();
}

QString textOf(const Json &j, const char *key)
{
    return jsonfield::textConverting(j, key).value_or(QString());
}

} // namespace

NotificationPayload NotificationPayload::fromJson(const Json &j)
{
    NotificationPayload p;
    if (j.is_object())
        p.notifId = jsonfield::textOrNone(j, "notifId");
    return p;
}

NotificationPayload NotificationPayload::fromRawJson(const QString &text)
{
    return fromJson(parseObject(text));
}

Json NotificationPayload::toJson() const
{
    Json j = Json::object();
    // A missing id is written as null, so the key is present either way.
    j["notifId"] = notifId ? Json(toStd(*notifId)) : Json(nullptr);
    return j;
}

FileSharedNotifPayload FileSharedNotifPayload::fromJson(const Json &j)
{
    FileSharedNotifPayload p;
    static_cast<NotificationPayload &>(p) = NotificationPayload::fromJson(j);
    if (!j.is_object())
        return p;
    bool ok = false;
    const qint64 id = textOf(j, "entryId").toLongLong(&ok);
    // The text "42" gives 42, while "abc" or empty text gives 0.
    p.entryId = ok ? id : 0;
    p.multiple = textOf(j, "multiple") == QLatin1String("true");
    return p;
}

FileSharedNotifPayload FileSharedNotifPayload::fromRawJson(const QString &text)
{
    return fromJson(parseObject(text));
}

Json FileSharedNotifPayload::toJson() const
{
    Json j = NotificationPayload::toJson();
    // Both fields are written as text, the form in which fromJson compares and parses them.
    j["entryId"] = toStd(QString::number(entryId));
    j["multiple"] = multiple ? "true" : "false";
    return j;
}
