/*
 * Builds local paths from outside names: safeFileName reduces a name to one harmless path segment,
 * and the other two join it to a folder.
 */
#include "transfers/download_destination.h"

#include "core/download_location.h"
#include "core/text_helpers.h"

#include <QDir>

QString safeFileName(const QString &name, const QString &fallback)
{
    // Direction controls would let "evil\u202Egpj.exe" pass for a picture in a file manager.
    const QString plain = stripBidiControls(name);
    QString out;
    out.reserve(plain.size());
    for (const QChar c : plain) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        out += c;
    }
    // Runs after the separators are gone, since "./." turns into ".." only then. One pass is not
    // enough: "....x" becomes "..x", then ".x".
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    out = out.trimmed();
    if (out.isEmpty() || out == QLatin1String("."))
        out = fallback;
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
