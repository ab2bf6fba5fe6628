#pragma once
// An entry's public link as the backend describes it. Its password is never held:
// only whether there is one, as a marker text the backend agrees to read as "keep
// the password it has".
#include "core/json.h"
#include "entries/file_entry.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct ShareableLink
{
    /// What "password" holds when the link has one. Sent back as the password,
    /// the backend keeps the link's password.
    static const QString passwordMarker;

    qint64 id = 0;
    QString hash;
    qint64 userId = 0;
    qint64 entryId = 0;
    bool allowEdit = false;
    bool allowDownload = false;
    /// The marker when the link has a password; none otherwise.
    std::optional<QString> password;
    std::optional<QDateTime> expiresAt;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool singleUse = false;
    std::optional<FileEntry> entry;

    /// Throws std::exception for a missing or mistyped key or an unreadable time.
    static ShareableLink fromJson(const Json &j);
    /// The same keys in the same order, times as ISO-8601 text.
    [[nodiscard]] Json toJson() const;
    [[nodiscard]] bool hasPassword() const { return password.has_value(); }
    /// The public address: backend address + "/drive/s/" + hash.
    [[nodiscard]] QString address(const QString &backendAddress) const;

    bool operator==(const ShareableLink &) const = default;
};
