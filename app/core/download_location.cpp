/*
 * Resolves the download folder from the stored setting on each get(), creates it when needed and
 * falls back to the default folder. `_current` only mirrors the last result for QML.
 */
#include "core/download_location.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

static const QString kKey = QStringLiteral("downloadDirectory");

DownloadLocation *DownloadLocation::instance()
{
    static DownloadLocation *self = new DownloadLocation();
    return self;
}

QString DownloadLocation::defaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(base).filePath(QStringLiteral("Abrinak"));
}

static bool makeFolder(const QString &path)
{
    QFileInfo fi(path);
    // An existing folder must be writable to count; otherwise the path is created with its
    // parents.
    if (fi.isDir())
        return fi.isWritable();
    return QDir().mkpath(path);
}

QString DownloadLocation::get()
{
    QString path = QSettings().value(kKey).toString();
    if (path.isEmpty())
        path = defaultPath();
    if (!makeFolder(path)) {
        // The stored choice is kept, so it is used again once its folder works, and isCustom()
        // stays true meanwhile.
        path = defaultPath();
        QDir().mkpath(path);
    }
    if (_current != path) {
        _current = path;
        Q_EMIT currentChanged();
    }
    return path;
}

QString DownloadLocation::set(const QString &path)
{
    QSettings s;
    if (path.isEmpty())
        s.remove(kKey);
    else
        s.setValue(kKey, path);
    s.sync();
    // May return the default folder rather than `path`.
    return get();
}

bool DownloadLocation::isCustom() const
{
    return !QSettings().value(kKey).toString().isEmpty();
}

void DownloadLocation::open()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(get()));
}
