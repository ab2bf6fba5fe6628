#pragma once
// One local file to upload and the folder that receives it.
#include "core/json.h"

#include <QString>
#include <optional>

class FileUpload
{
public:
    /// `parentId` none means the drive's root. The fingerprint is computed only
    /// when the file exists now.
    FileUpload(QString path, std::optional<QString> parentId);

    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] const std::optional<QString> &parentId() const { return _parentId; }
    /// Base name of the path; the upload's display name.
    [[nodiscard]] const QString &fileName() const { return _fileName; }
    /// The upload's queue key, or none when the file did not exist. Made when first
    /// asked (the file type's lookup is not cheap, and a plain send never asks).
    [[nodiscard]] const std::optional<QString> &fingerprint() const;
    /// Length of the file when first asked (0 when it did not exist then), then kept.
    [[nodiscard]] qint64 sizeBytes() const;

    /// {"path", "parentId"}
    [[nodiscard]] Json toJson() const;
    static FileUpload fromJson(const Json &j);

private:
    QString _path;
    std::optional<QString> _parentId;
    QString _fileName;
    bool _existed = false;
    mutable std::optional<QString> _fingerprint;
    mutable std::optional<qint64> _size;
};

/// Lower-cased ASCII slug of a file name ("report 2024 final.pdf" -> "report-2024-finalpdf").
QString slugify(const QString &text);
/// MIME type of the path's extension, or "null" when the extension is unknown.
QString uploadMimeType(const QString &path);
/// Base64 of "zu-upload|<slug>|<mime>|<size>".
QString uploadFingerprint(const QString &path, qint64 size);
