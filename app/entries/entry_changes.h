#pragma once
// Told by the entries API after a call that changed entries succeeded, so that
// what shows them elsewhere in the process (the mounted folder) follows at once.
#include <QList>
#include <QObject>

class EntryChanges : public QObject
{
    Q_OBJECT
public:
    /// No folder received entries.
    static constexpr qint64 noFolder = -1;

Q_SIGNALS:
    /// `ids` changed (renamed, moved, copied, deleted, restored, starred, created);
    /// `folderId` received entries (0: the root; noFolder: none did).
    void changed(const QList<qint64> &ids, qint64 folderId);
};
