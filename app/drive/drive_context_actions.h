#pragma once
// What the context-action sheet offers for a set of entries and what each of its
// rows does when tapped. The sheet itself is QML; every rule lives here.
#include "core/lifetime.h"
#include "core/task_report.h"
#include "drive/drive_context_action.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <optional>

class Confirmer;
class Navigator;
class SnackBarPresenter;
class DestinationPickerState;
class DriveState;
class OfflinedEntries;
class TransferQueue;

class DriveContextActions : public QObject
{
    Q_OBJECT
public:
    /// The snack bar presenter may also be the app's Dialogs: then the download
    /// message gets its "مشاهده" button.
    /// The signed-in user's id (none when signed out): unsharing removes that person.
    using SignedInUserId = std::function<std::optional<qint64>()>;
    DriveContextActions(DriveState *drive, TransferQueue *queue, OfflinedEntries *offline, SignedInUserId userId,
                        DestinationPickerState *picker, Navigator *navigator, Confirmer *confirmer,
                        SnackBarPresenter *snackBars, QObject *parent = nullptr);

    /// The cached entries of `ids`, in order; ids without an entry are skipped.
    [[nodiscard]] QList<FileEntryPtr> entriesOf(const QVariantList &ids) const;
    /// The rows for the active page: {name, label (translated), icon, iconColor}.
    Q_INVOKABLE [[nodiscard]] QVariantList rowsFor(const QVariantList &ids, bool hidePreview) const;
    Q_INVOKABLE [[nodiscard]] int sheetHeight(int rows) const { return contextSheetHeight(rows); }
    /// The header of several entries: ":count ای" with the count.
    Q_INVOKABLE [[nodiscard]] QString headerText(int count) const;
    /// Runs the tapped row's action (not waited for); rename, preview and the
    /// sharing screens are handed to the screens through signals and routes.
    /// The ids of `ids` that have a cached entry, in order.
    Q_INVOKABLE [[nodiscard]] QVariantList cachedIds(const QVariantList &ids) const;
    /// A cached entry's fields for the screens ({} when unknown): id, name, type, isFolder, parentId.
    Q_INVOKABLE [[nodiscard]] QVariantMap entryData(const QVariant &id) const;
    Q_INVOKABLE void trigger(const QString &action, const QVariantList &ids);

    /// A folder tapped in the trash: asks to restore it first, then restores it.
    Q_INVOKABLE void restoreFolderInTrash(const QVariant &id);
    QCoro::Task<> _handleFolderClickInTrash(FileEntryPtr folder);
    /// The trash page's "خالی کردن زباله دان": asks, empties, says it is done.
    Q_INVOKABLE void emptyTrash();

    QCoro::Task<> run(DriveContextAction action, QList<FileEntryPtr> entries);

Q_SIGNALS:
    /// The rename dialog should open for this entry.
    void renameRequested(qint64 entryId);
    /// An action ended (for tests and screens that wait for it).
    void finished(const QString &action);
    /// Entries went to the trash or for good (a preview of one of them closes).
    void entriesDeleted(const QVariantList &ids);

private:
    QCoro::Task<> _toggleStarred(QList<FileEntryPtr> entries);
    QCoro::Task<> _delete(QList<FileEntryPtr> entries, bool permanently);
    QCoro::Task<> _restore(QList<FileEntryPtr> entries);
    QCoro::Task<> _unshare(QList<FileEntryPtr> entries);
    QCoro::Task<> _download(QList<FileEntryPtr> entries);
    QCoro::Task<> _emptyTrash();
    void _toggleOfflined(const QList<FileEntryPtr> &entries);
    [[nodiscard]] TaskReport _failureReport() const;

    DriveState *_drive;
    TransferQueue *_queue;
    OfflinedEntries *_offline;
    SignedInUserId _userId;
    DestinationPickerState *_picker;
    Navigator *_navigator;
    Confirmer *_confirmer;
    SnackBarPresenter *_snackBars;
    Lifetime _lifetime;
};
