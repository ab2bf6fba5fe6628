#pragma once
// The drive browser's state: the active page, the listed entry ids, the page
// metadata, loading and error, and the selection. Loads pages with infinite
// scrolling and applies every mutation to the listing in place.
#include "core/app_http_client.h"
#include "core/backend_error.h"
#include "core/json.h"
#include "core/lifetime.h"
#include "drive/drive_entries_model.h"
#include "drive/drive_scroll_controller.h"
#include "entries/entry_move_type.h"
#include "entries/file_entry.h"
#include "drive/file_page.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Confirmer;
class EntryCache;
class FileEntriesApi;
class LoadingOverlay;
class OfflinedEntries;
class TransferQueue;

/// Page metadata of the pages loaded so far; values are none until a page is in.
struct ListingPagination
{
    std::optional<qint64> currentPage;
    std::optional<qint64> from;
    std::optional<qint64> lastPage;
    qint64 perPage = 25;
    std::optional<qint64> to;
    std::optional<qint64> total;

    static ListingPagination of(const Pagination &p)
    {
        return {p.currentPage, p.from, p.lastPage, p.perPage, p.to, p.total};
    }
    bool operator==(const ListingPagination &) const = default;
};

class RemovalOverlay;

class DriveState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FilePage *activePage READ activePagePointer NOTIFY changed)
    /// The listed entries, for list and grid views.
    Q_PROPERTY(DriveEntriesModel *entries READ entriesModel CONSTANT)
    Q_PROPERTY(DriveScrollController *scrollController READ scrollController CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    /// The rows shown are the saved first page, while the fresh one is fetched.
    Q_PROPERTY(bool showingSavedRows READ showingSavedRows NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString lastErrorMessage READ lastErrorMessage NOTIFY changed)
    Q_PROPERTY(bool lastErrorNoInternet READ lastErrorNoInternet NOTIFY changed)
    Q_PROPERTY(bool hasCurrentPage READ hasCurrentPage NOTIFY changed)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    Q_PROPERTY(QVariantList selectedEntryIds READ selectedEntryIdsVariant NOTIFY changed)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY changed)
public:
    /// `confirmer` asks before a deletion; `loading` covers deletions and restores.
    DriveState(FileEntriesApi *api, EntryCache *cache, OfflinedEntries *offlinedEntries, TransferQueue *transferQueue,
               Confirmer *confirmer, LoadingOverlay *loading, QObject *parent = nullptr);
    ~DriveState() override;

    // Listing.
    void openPage(FilePagePtr page);
    QCoro::Task<> loadEntries(int n);
    QCoro::Task<> reloadEntries();
    void clearEntries();
    /// Scrolls the listing back to its top when a view is attached; nothing otherwise.
    void scrollTo();
    void setSearchFilter(const QString &key, const std::optional<QString> &value, bool reload = true);

    // Selection.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    void toggleEntry(const FileEntry &entry);
    Q_INVOKABLE void toggleEntryId(qint64 id);
    /// Adds the listed entries from row `from` to row `to` (either order) to the
    /// selection, after what is selected already (Shift+click).
    Q_INVOKABLE void selectRange(int from, int to);

    // Mutations; backend errors propagate to the caller.
    QCoro::Task<FileEntryPtr> createFolder(QString name);
    QCoro::Task<FileEntryPtr> renameFile(FileEntryPtr entry, QString name);
    void addEntries(const QList<FileEntryPtr> &entries);
    void removeEntries(const QList<qint64> &ids, bool notify = false);
    QCoro::Task<QList<FileEntryPtr>> moveOrCopyEntries(QList<FileEntryPtr> entries, std::optional<qint64> destination,
                                                       EntryMoveType type);
    QCoro::Task<> deleteEntries(QList<qint64> ids, bool deleteForever = false);
    QCoro::Task<> restoreEntries(QList<qint64> ids);
    QCoro::Task<> addToStarred(QList<qint64> ids);
    QCoro::Task<> removeFromStarred(QList<qint64> ids);
    QCoro::Task<QList<FileEntryUser>> unshare(qint64 entryId, qint64 personId);
    QList<FileEntryUser> updateEntryUsers(const QList<qint64> &ids, const QList<FileEntryUser> &users);
    void uploadFiles(const QStringList &paths);
    void dispose();

    // For QML screens: open a page kind, reload, retry the next page, filters, uploads.
    Q_INVOKABLE void openPageOfKind(const QString &kind);
    /// A folder page for a folder the cache holds; false when it does not.
    Q_INVOKABLE bool openFolderPage(qint64 folderId);
    Q_INVOKABLE void reload();
    /// Loads the page after the current one (the retry at the list's end).
    Q_INVOKABLE void loadNextPage();
    /// An empty or undefined value clears the filter.
    Q_INVOKABLE void setSearchFilterValue(const QString &key, const QVariant &value, bool reload = true);
    Q_INVOKABLE void uploadPaths(const QStringList &paths) { uploadFiles(paths); }

    [[nodiscard]] const FilePagePtr &activePage() const { return _activePage; }
    [[nodiscard]] FilePage *activePagePointer() const { return _activePage.get(); }
    [[nodiscard]] const QList<qint64> &entryIds() const { return _entryIds; }
    [[nodiscard]] const QList<qint64> &selectedEntryIds() const { return _selectedEntryIds; }
    [[nodiscard]] bool isSelected(qint64 id) const { return _selectedSet.contains(id); }
    [[nodiscard]] const ListingPagination &pagination() const { return _pagination; }
    [[nodiscard]] bool isLoading() const { return _isLoading; }
    [[nodiscard]] bool showingSavedRows() const { return _showingSaved; }
    [[nodiscard]] const std::optional<BackendError> &lastError() const { return _lastError; }
    [[nodiscard]] bool hasError() const { return _lastError.has_value(); }
    [[nodiscard]] QString lastErrorMessage() const { return _lastError ? _lastError->message : QString(); }
    [[nodiscard]] bool lastErrorNoInternet() const { return _lastError && _lastError->noInternet; }
    [[nodiscard]] bool hasCurrentPage() const { return _pagination.currentPage.has_value(); }
    [[nodiscard]] int currentPage() const { return int(_pagination.currentPage.value_or(0)); }
    [[nodiscard]] int lastPage() const { return int(_pagination.lastPage.value_or(0)); }
    [[nodiscard]] qint64 total() const { return _pagination.total.value_or(0); }
    [[nodiscard]] int entryCount() const { return int(_entryIds.size()); }
    [[nodiscard]] QVariantList selectedEntryIdsVariant() const;
    [[nodiscard]] bool selectionMode() const { return !_selectedEntryIds.isEmpty(); }
    [[nodiscard]] DriveEntriesModel *entriesModel() const { return _model; }
    [[nodiscard]] DriveScrollController *scrollController() const { return _scrollController; }
    [[nodiscard]] EntryCache *cache() const { return _cache; }
    [[nodiscard]] OfflinedEntries *offlinedEntries() const { return _offlinedEntries; }
    [[nodiscard]] FileEntriesApi *api() const { return _api; }

    void _handleRawLoadedEntriesResponse(const std::optional<QString> &response);
    void _handleLoadEntriesResponse(const std::optional<Json> &map);

Q_SIGNALS:
    /// The state changed; screens re-read what they show.
    void changed();
    /// A load started without being waited for failed with an error of the app.
    void loadFailed(const QString &error);

private:
    friend class RemovalOverlay;
    void notify();
    void _bindToScrollController();
    void _onUploadCompleted(const FileEntryPtr &entry);
    /// Starts a load not waited for; failures that are not backend errors are logged.
    void _startLoad(int n);
    void _reload();
    /// Runs a load not waited for: a failure that escapes it (the backend's show in
    /// the listing) is logged and ends the loading.
    QCoro::Task<> _runLoad(QCoro::Task<> load);
    void _setEntryIds(QList<qint64> ids, DriveEntriesModel::Change change);
    /// Shows the saved answer for `query` at once, when it lists entries.
    bool _showSavedRows(const Json &query);
    /// Replaces the saved rows by the fresh answer, keeping the rows that stay.
    void _replaceSavedRows(const std::optional<QString> &response);
    /// Turns the listing into `target` by removing and inserting rows only.
    void _changeEntryIdsTo(const QList<qint64> &target);
    void _setSelection(QList<qint64> ids, QList<qint64> changedIds, bool all);
    [[nodiscard]] std::optional<QString> _activeFolderId() const;

    FileEntriesApi *_api;
    EntryCache *_cache;
    OfflinedEntries *_offlinedEntries;
    TransferQueue *_transferQueue;
    Confirmer *_confirmer;
    LoadingOverlay *_loading;
    CancelTokenPtr _cancelToken;
    QMetaObject::Connection _transferQueueSub;
    DriveScrollController *_scrollController;
    DriveEntriesModel *_model;
    FilePagePtr _activePage;
    QList<qint64> _entryIds;
    QList<qint64> _selectedEntryIds;
    QSet<qint64> _selectedSet;
    ListingPagination _pagination;
    bool _isLoading = false;
    std::optional<BackendError> _lastError;
    /// The root's first load of the run may start from its saved answer, once.
    bool _savedRowsTried = false;
    bool _showingSaved = false;
    /// The ids as the saved answer listed them, to tell mutations made since.
    QList<qint64> _savedIds;
    /// Structural changes of `entryIds` since the last notify, for the model.
    QList<DriveEntriesModel::Change> _pendingChanges;
    QList<qint64> _pendingEntryChanges;
    QList<qint64> _pendingSelectionIds;
    bool _selectionAll = false;
    Lifetime _lifetime;
};
