#pragma once
// The destination picker: the entries to move or copy while picker pages are
// open, the rule for which folders may receive them, and the move or copy itself.
#include "core/lifetime.h"
#include "entries/entry_move_type.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>

class DriveState;
class EntryCache;
class LoadingOverlay;
class Navigator;
class SnackBarPresenter;

class DestinationPickerState : public QObject
{
    Q_OBJECT
    /// A picker page is open; rows and tiles read it (files are disabled).
    Q_PROPERTY(bool pickerMode READ pickerMode NOTIFY changed)
    /// Copy only ("کپی به درایو من").
    Q_PROPERTY(bool disableMoveAction READ disableMoveAction NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
public:
    DestinationPickerState(DriveState *drive, Navigator *navigator, SnackBarPresenter *snackBars, LoadingOverlay *loading,
                           QObject *parent = nullptr);

    /// Pushes a picker page for `folder` (none: the root); `pageClosed` tells when
    /// that page closes. Given entries start picking (and end it with `reset` when
    /// their page closes); a call without entries opens a sub-folder and keeps
    /// what is remembered.
    void open(std::optional<QList<FileEntryPtr>> entries, bool disableMoveAction = false, FileEntryPtr folder = {});
    Q_INVOKABLE void reset();
    [[nodiscard]] static bool canMoveEntriesTo(const QList<FileEntryPtr> &entries, const FileEntryPtr &destination,
                                               EntryMoveType type);
    QCoro::Task<> moveEntries(EntryMoveType type, QList<FileEntryPtr> entries, FileEntryPtr destination);

    // For QML: opening a sub-folder in the picker, and the footer buttons.
    Q_INVOKABLE void openFolder(qint64 folderId);
    /// Starts picking for cached entries; `copyOnly` offers only the copy button.
    Q_INVOKABLE void openFor(const QVariantList &entryIds, bool copyOnly);
    /// A footer button: moves or copies into the folder of the active page, or
    /// explains why not.
    Q_INVOKABLE void moveHere(bool copy);

    [[nodiscard]] bool pickerMode() const { return _pickerMode; }
    [[nodiscard]] bool disableMoveAction() const { return _disableMoveAction; }
    [[nodiscard]] const QList<FileEntryPtr> &entries() const { return _entries; }
    [[nodiscard]] int entryCount() const { return int(_entries.size()); }

    static const QString refusedMessage;

Q_SIGNALS:
    void changed();
    /// The picker page pushed at stack depth `depth` closed.
    void pageClosed(int depth);
    /// A move or copy ended (true when it reached the backend and succeeded).
    void moveFinished(bool ok);

private:
    QCoro::Task<> _moveHere(EntryMoveType type);
    DriveState *_drive;
    Navigator *_navigator;
    SnackBarPresenter *_snackBars;
    LoadingOverlay *_loading;
    QList<FileEntryPtr> _entries;
    bool _disableMoveAction = false;
    bool _pickerMode = false;
    Lifetime _lifetime;
};
