// Synchronising the offline store with the backend: local copies that the
// backend no longer knows are dropped, with their rows.
#include "drive/offlined_entries.h"

#include "drive/drive_log.h"
#include "entries/file_entries_api.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QCoro::Task<> OfflinedEntries::sync()
{
    const Lifetime::Watch alive = _lifetime.watch();
    QSet<QString> localFiles; // base names
    QDirIterator it(_localStorage.path(), QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink() || !it.fileInfo().isFile())
            continue;
        localFiles.insert(it.fileName());
    }
    if (localFiles.isEmpty())
        co_return;
    QStringList names(localFiles.cbegin(), localFiles.cend());
    names.sort();
    const QList<EntrySyncInfo> known = co_await _api->getSyncInfo(names);
    if (!alive)
        co_return;

    // The copies of our own rows, by the name they are written under. Only these can
    // be stale: a file no row names is left alone, and so is a row without the
    // backend's storage name (a folder), which the backend cannot confirm.
    struct Copy
    {
        qint64 id;
        QString storedName;
    };
    QHash<QString, QList<Copy>> copies;
    QSet<QString> storedNames;
    for (const Json &row : _query()) {
        const FileEntry e = FileEntry::fromJson(row);
        if (!hasStoredName(e))
            continue;
        copies[localName(e)].append({e.id, *e.fileName});
        storedNames.insert(*e.fileName);
    }
    // The backend may answer with the names as sent or with the bare storage names.
    // An answer in any other form cannot be read with certainty: then nothing is stale.
    const QSet<QString> sent(names.cbegin(), names.cend());
    QSet<QString> knownNames;
    for (const EntrySyncInfo &info : known) {
        if (!info.fileName)
            continue;
        if (!sent.contains(*info.fileName) && !storedNames.contains(*info.fileName)) {
            qCWarning(lcDrive) << "offline sync skipped: the answer names a file that was not asked for";
            co_return;
        }
        knownNames.insert(*info.fileName);
    }
    QList<qint64> staleIds;
    for (const QString &name : std::as_const(names)) {
        const auto c = copies.constFind(name);
        if (c == copies.cend() || knownNames.contains(name))
            continue;
        const bool confirmed = std::any_of(c->cbegin(), c->cend(),
                                           [&knownNames](const Copy &copy) { return knownNames.contains(copy.storedName); });
        if (confirmed)
            continue;
        QFile::remove(_localStorage.path() + QLatin1Char('/') + name);
        for (const Copy &copy : *c)
            staleIds.append(copy.id);
    }
    if (staleIds.isEmpty())
        co_return;
    _deleteRows(staleIds);
    for (qint64 id : std::as_const(staleIds)) {
        _offlinedEntryIds.removeAll(id);
        _offlinedSet.remove(id);
    }
}
