#include "transfers/download_destination.h"

#include "core/download_location.h"

#include <QDir>

QString safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        out += c;
    }
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    out = out.trimmed();
    if (out.isEmpty() || out == QLatin1String("."))
        out = QStringLiteral("download");
    return out;
}

QString safeDestination(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(safeFileName(name));
}

QString downloadDestination(const QString &entryName)
{
    return safeDestination(DownloadLocation::instance()->get(), entryName);
}
