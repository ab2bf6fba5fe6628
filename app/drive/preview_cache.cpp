#include "drive/preview_cache.h"

#include "core/local_storage.h"

#include <QCryptographicHash>
#include <QFileInfo>

PreviewCache::PreviewCache(const LocalStorage &storage)
    : _folder(storage.temporary.scopedToSubDir(QString::fromLatin1(folderName)).path())
{
}

/// A name that is one plain file name: no separators or controls, no leading dots
/// (so never "." or ".."), not overlong.
static QString safeFileName(QString name)
{
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            c = QLatin1Char('_');
    }
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace()))
        ++start;
    return name.mid(start).trimmed();
}

QString PreviewCache::copyName(const FileEntry &entry)
{
    QString base = entry.name;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        base = base.left(dot);
    base = safeFileName(base);
    QString extension = safeFileName(entry.extension.value_or(QString()));
    // File systems take 255 bytes per name; keep the extension, which picks the application.
    extension.truncate(32);
    base.truncate(120);
    if (base.isEmpty())
        base = QStringLiteral("file");
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

QString PreviewCache::copyPath(const FileEntry &entry) const
{
    if (_folder.isEmpty())
        return {};
    // Inside the entry's folder, one per version of the entry: an id alone may come
    // back for another file, so its hash and time of change pick the copy.
    const QByteArray version = QCryptographicHash::hash(
        entry.hash.toUtf8() + '\n' + entry.updatedAt.toUTC().toString(Qt::ISODateWithMs).toUtf8(),
        QCryptographicHash::Sha256);
    return _folder + QLatin1Char('/') + QString::number(entry.id) + QLatin1Char('/')
        + QString::fromLatin1(version.toHex().left(16)) + QLatin1Char('/') + copyName(entry);
}

std::optional<QString> PreviewCache::existingCopy(const FileEntry &entry) const
{
    const QString path = copyPath(entry);
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile() || (entry.fileSize && info.size() != *entry.fileSize))
        return std::nullopt;
    return path;
}
