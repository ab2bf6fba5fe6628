#pragma once
#include "core/json.h"

#include <QString>
#include <optional>

/// The payload every notification carries: {"notifId": ...}.
struct NotificationPayload
{
    std::optional<QString> notifId;

    static NotificationPayload fromJson(const Json &j);
    /// Any text that is not a JSON object reads as a payload without an id.
    static NotificationPayload fromRawJson(const QString &text);
    [[nodiscard]] Json toJson() const;

    static constexpr const char *transfers = "L01";
    static constexpr const char *update = "U01";
    static constexpr const char *fileShared = "A01";
};

/// Payload of "entries were shared with you".
struct FileSharedNotifPayload : NotificationPayload
{
    qint64 entryId = 0;
    bool multiple = false;

    static FileSharedNotifPayload fromJson(const Json &j);
    static FileSharedNotifPayload fromRawJson(const QString &text);
    [[nodiscard]] Json toJson() const;
};
