#pragma once
// The drive browser's state: the active page, the listed entry ids, the page
// metadata, loading and error, and the selection. The listing is as long as the
// backend's total from its first page on, with placeholder rows until their page
// comes (SparseListing); pages are loaded for the rows the view shows, in any
// order (drive_state.cpp, drive_state_pages.cpp), and every mutation is applied
// to the listing in place (drive_state_mutations.cpp); what screens call besides
// is in drive_state_screens.cpp. The warm start, the list diff and the selection
// are classes of their own.
#include "core/app_http_client.h"
#include "core/backend_error.h"
#include "core/json.h"
#include "core/lifetime.h"
#include "drive/drive_entries_model.h"
#include "drive/drive_scroll_controller.h"
#include "drive/entry_lookup.h"
#include "drive/entry_selection.h"
#include "drive/file_page.h"
#include "drive/listing_pagination.h"
#include "drive/saved_first_page.h"
#include "drive/sparse_listing.h"
#include "entries/entry_move_type.h"
#include "entries/file_entry.h"

#include <QCoroTask>
#include <QHash>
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
class PreferenceState;
class TransferQueue;

class QTimer;
class RemovalOverlay;

class DriveState : public QObject
{
    Q_OBJECT
    // Each property notifies with the signal of its concern: the page shown, the
    // listing's state, the selection. A selection toggle re-evaluates nothing
    // bound to the listing, and a load nothing bound to the selection.
    Q_PROPERTY(FilePage *activePage READ activePagePointer NOTIFY activePageChanged)
    /// The listed entries, for list and grid views.
    Q_PROPERTY(DriveEntriesModel *entries READ entriesModel CONSTANT)
    Q_PROPERTY(DriveScrollController *scrollController READ scrollController CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listingChanged)
    /// The rows shown are the saved first page, while the fresh one is fetched.
    Q_PROPERTY(bool showingSavedRows READ showingSavedRows NOTIFY listingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY listingChanged)
    Q_PROPERTY(QString lastErrorMessage READ lastErrorMessage NOTIFY listingChanged)
    Q_PROPERTY(bool lastErrorNoInternet READ lastErrorNoInternet NOTIFY listingChanged)
    Q_PROPERTY(bool hasCurrentPage READ hasCurrentPage NOTIFY listingChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY listingChanged)
    Q_PROPERTY(int lastPage READ lastPage NOTIFY listingChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY listingChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY listingChanged)
    /// What the listing's body shows: "spinner", "error", "noResults" or "entries".
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY listingChanged)
    /// What follows the entries: "none", "spinner" (a further page) or "error".
    Q_PROPERTY(QString footerState READ footerState NOTIFY listingChanged)
    /// The rows come from a saved answer because the backend could not be asked
    /// (or its answer failed): they may be out of date.
    Q_PROPERTY(bool listingFromCache READ listingFromCache NOTIFY listingChanged)
    /// When that answer was saved, as the listing's bar says it; empty otherwise.
    Q_PROPERTY(QString listingSavedAtText READ listingSavedAtText NOTIFY listingChanged)
    /// The order the user chose for the listings that follow it ("name",
    /// "updatedAt", "fileSize", "type"; "asc" or "desc").
    Q_PROPERTY(QString orderBy READ orderBy NOTIFY orderChanged)
    Q_PROPERTY(QString orderDir READ orderDir NOTIFY orderChanged)
    Q_PROPERTY(QVariantList selectedEntryIds READ selectedEntryIdsVariant NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
public:
    /// `confirmer` asks before a deletion; `loading` covers deletions and restores;
    /// `preferences` keeps the order the user chose (without it the order lasts
    /// for the run).
    DriveState(FileEntriesApi *api, EntryCache *cache, OfflinedEntries *offlinedEntries, TransferQueue *transferQueue,
               Confirmer *confirmer, LoadingOverlay *loading, PreferenceState *preferences = nullptr,
               QObject *parent = nullptr);
    ~DriveState() override;

    // Listing.
    void openPage(FilePagePtr page);
    QCoro::Task<> loadEntries(int n);
    QCoro::Task<> reloadEntries();
    void clearEntries();
    /// Scrolls the listing back to its top when a view is attached; nothing otherwise.
    void scrollTo();
    void setSearchFilter(const QString &key, const std::optional<QString> &value, bool reload = true);
    /// Orders the listings that follow the user's order, from now on (kept as a
    /// preference); the active one reloads in that order. Unknown names are ignored.
    Q_INVOKABLE void setListingOrder(const QString &column, const QString &direction);
    [[nodiscard]] const QString &orderBy() const { return _orderBy; }
    [[nodiscard]] const QString &orderDir() const { return _orderDir; }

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
    /// True when the user confirmed and the backend deleted them.
    QCoro::Task<bool> deleteEntries(QList<qint64> ids, bool deleteForever = false);
    QCoro::Task<> restoreEntries(QList<qint64> ids);
    /// Asks first (it cannot be undone), then deletes for good everything in the
    /// trash, page by page of the backend's trash listing; true when it was done.
    QCoro::Task<bool> emptyTrash();
    /// Ids deleted per request when the trash is emptied.
    static constexpr int emptyTrashBatch = 500;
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
    /// The retry after a failed page: the pages of the rows shown, else the page
    /// after the current one (the retry at the list's end).
    Q_INVOKABLE void loadNextPage();
    /// Type to find past the rows fetched: the pages of `count` rows from `from`
    /// on (round to the top) are fetched, a few at a time after the pages on
    /// screen, until `stopFetchingToFind` or another listing.
    Q_INVOKABLE void fetchRowsToFind(int from, int count);
    Q_INVOKABLE void stopFetchingToFind();
    /// Rows one find fetches at most: a huge folder does not start hundreds of
    /// requests for one name (2,000 rows, 80 pages, 4 at a time).
    static constexpr int maxRowsToFind = 2000;
    /// An empty or undefined value clears the filter.
    Q_INVOKABLE void setSearchFilterValue(const QString &key, const QVariant &value, bool reload = true);
    Q_INVOKABLE void uploadPaths(const QStringList &paths) { uploadFiles(paths); }

    [[nodiscard]] const FilePagePtr &activePage() const { return _activePage; }
    [[nodiscard]] FilePage *activePagePointer() const { return _activePage.get(); }
    /// Every row's id in order; rows waiting for their page have negative ids.
    [[nodiscard]] const QList<qint64> &entryIds() const { return _listing.ids(); }
    /// The ids of the rows that have their entry, in order.
    [[nodiscard]] QList<qint64> loadedEntryIds() const { return _listing.loadedIds(); }
    /// Rows still waiting for their page.
    [[nodiscard]] int placeholderCount() const { return _listing.placeholderCount(); }
    /// Listing requests on their way.
    [[nodiscard]] int pagesInFlight() const { return int(_pageTokens.size()); }
    [[nodiscard]] const QList<qint64> &selectedEntryIds() const { return _selection.ids(); }
    [[nodiscard]] bool isSelected(qint64 id) const { return _selection.contains(id); }
    [[nodiscard]] const ListingPagination &pagination() const { return _pagination; }
    [[nodiscard]] bool isLoading() const { return _isLoading; }
    [[nodiscard]] bool showingSavedRows() const { return _savedFirstPage.showing(); }
    [[nodiscard]] const std::optional<BackendError> &lastError() const { return _lastError; }
    [[nodiscard]] bool hasError() const { return _lastError.has_value(); }
    [[nodiscard]] QString lastErrorMessage() const { return _lastError ? _lastError->message : QString(); }
    [[nodiscard]] bool lastErrorNoInternet() const { return _lastError && _lastError->noInternet; }
    [[nodiscard]] bool hasCurrentPage() const { return _pagination.currentPage.has_value(); }
    [[nodiscard]] int currentPage() const { return int(_pagination.currentPage.value_or(0)); }
    [[nodiscard]] int lastPage() const { return int(_pagination.lastPage.value_or(0)); }
    [[nodiscard]] qint64 total() const { return _pagination.total.value_or(0); }
    /// Rows, those waiting for their page included.
    [[nodiscard]] int entryCount() const { return _listing.rowCount(); }
    [[nodiscard]] QVariantList selectedEntryIdsVariant() const;
    [[nodiscard]] bool selectionMode() const { return !_selection.isEmpty(); }
    [[nodiscard]] QString bodyState() const;
    [[nodiscard]] bool listingFromCache() const { return _listingSavedAt.has_value(); }
    [[nodiscard]] const std::optional<QDateTime> &listingSavedAt() const { return _listingSavedAt; }
    [[nodiscard]] QString listingSavedAtText() const;
    [[nodiscard]] QString footerState() const;
    [[nodiscard]] DriveEntriesModel *entriesModel() const { return _model; }
    [[nodiscard]] DriveScrollController *scrollController() const { return _scrollController; }
    [[nodiscard]] EntryCache *cache() const { return _cache; }
    [[nodiscard]] OfflinedEntries *offlinedEntries() const { return _offlinedEntries; }
    [[nodiscard]] FileEntriesApi *api() const { return _api; }
    /// Fetches entries the cache lacks by id (parents of search results, a
    /// folder's breadcrumbs).
    [[nodiscard]] EntryLookup *entryLookup() const { return _lookup; }

    void _handleRawLoadedEntriesResponse(const std::optional<QString> &response);
    void _handleLoadEntriesResponse(const std::optional<Json> &map);

Q_SIGNALS:
    /// Another page is shown.
    void activePageChanged();
    /// The active page's search filters changed.
    void filtersChanged();
    /// The listing's rows, page metadata, loading flag or error changed.
    void listingChanged();
    /// The selection changed.
    void selectionChanged();
    /// These cached entries changed in place (renamed, starred, people) or were
    /// read anew from an answer.
    void entriesUpdated(const QList<qint64> &ids);
    /// A load started without being waited for failed with an error of the app.
    void loadFailed(const QString &error);
    void orderChanged();
    /// Entries were uploaded, copied, deleted or restored: the space used may differ.
    void storageChanged();

private:
    friend class RemovalOverlay;
    /// What changed since the last notify, so that each concern notifies alone.
    enum Concern : unsigned { pageConcern = 1, filtersConcern = 2, listingConcern = 4 };
    /// Tells the views and listeners what changed since the last notify.
    void notify();
    void _touch(Concern concern) { _dirty |= concern; }
    void _bindToScrollController();
    void _onUploadCompleted(const FileEntryPtr &entry);
    /// Starts a load not waited for; failures that are not backend errors are logged.
    void _startLoad(int n);
    void _reload();
    /// Runs a load not waited for: a failure that escapes it (the backend's show in
    /// the listing) is logged and ends the loading.
    QCoro::Task<> _runLoad(QCoro::Task<> load);
    /// Queues the listing's changes for the model.
    void _applyChanges(const QList<DriveEntriesModel::Change> &changes);
    /// Page `n`'s answer into the listing (`own`: page metadata the page knows
    /// better); an entry that does not read throws before the rows change.
    void _takeAnswer(const std::optional<Json> &map, int n, const std::optional<Pagination> &own);
    /// Cancels the request of page `n` (all of them), which then touches nothing.
    void _cancelPage(int n);
    void _cancelPages();
    /// The request of page `n` ended; false when a newer one took its place.
    bool _endPage(int n, const CancelTokenPtr &token);
    /// The view shows these rows: their pages are fetched, at once for a small
    /// move, once the view rests after a jump.
    void _onRowsShown(int first, int last);
    /// Fetches the pages of the rows shown, then those of the next screen in the
    /// direction of travel; `retry` also after a failed page.
    void _fetchShown(bool retry = false);
    void _fetchShownPages(bool retry);
    /// Fetches pages for a find in the slots the pages on screen leave.
    void _fetchToFind();
    /// Shows the saved answer for `query` at once, when it lists entries.
    bool _showSavedRows(const Json &query);
    /// Replaces the saved rows by the fresh answer, keeping the rows that stay.
    void _replaceSavedRows(const std::optional<QString> &response);
    void _setLoading(bool loading);
    /// Search results say where they are: the folders they sit in are looked up.
    void _lookUpLocations(const QList<FileEntryPtr> &entries);
    void _applyOrder(const QString &column, const QString &direction);
    void _setLastError(std::optional<BackendError> error);
    /// The rows shown are (none: are not) a saved answer's of that time.
    void _setListingSavedAt(std::optional<QDateTime> savedAt);
    [[nodiscard]] std::optional<QString> _activeFolderId() const;

    FileEntriesApi *_api;
    EntryCache *_cache;
    OfflinedEntries *_offlinedEntries;
    TransferQueue *_transferQueue;
    Confirmer *_confirmer;
    LoadingOverlay *_loading;
    PreferenceState *_preferences;
    QString _orderBy = QString::fromLatin1(FilePage::defaultSortColumn);
    QString _orderDir = QString::fromLatin1(FilePage::defaultSortDirection);
    /// The listing requests on their way, by page.
    QHash<int, CancelTokenPtr> _pageTokens;
    QMetaObject::Connection _transferQueueSub;
    DriveScrollController *_scrollController;
    DriveEntriesModel *_model;
    EntryLookup *_lookup;
    FilePagePtr _activePage;
    SparseListing _listing{FilePage::perPage};
    /// Counts the listings shown (each clearEntries): an answer for an earlier
    /// one is dropped.
    unsigned _generation = 0;
    /// The rows the view shows (-1: none reported), and where it went last.
    int _shownFirst = -1;
    int _shownLast = -1;
    bool _shownTowardsEnd = true;
    /// The rows a find wants (-1: no find) and the requests it may still start.
    int _findFrom = -1;
    int _findRows = 0;
    int _findPagesLeft = 0;
    /// Waits for the view to rest after a jump before its pages are fetched.
    QTimer *_restTimer;
    /// Answers in a row that brought no entry for their rows: a backend that keeps
    /// answering so is not asked again until a retry.
    int _fruitlessAnswers = 0;
    EntrySelection _selection;
    ListingPagination _pagination;
    bool _isLoading = false;
    std::optional<BackendError> _lastError;
    std::optional<QDateTime> _listingSavedAt;
    SavedFirstPage _savedFirstPage;
    /// Pages fetched at once at most.
    static constexpr int maxPagesInFlight = 4;
    /// How long the view rests after a jump before its pages are asked for.
    static constexpr int restAfterJumpMs = 40;
    static constexpr int maxFruitlessAnswers = 3;
    /// Structural changes of `entryIds` since the last notify, for the model.
    QList<DriveEntriesModel::Change> _pendingChanges;
    QList<qint64> _pendingEntryChanges;
    unsigned _dirty = 0;
    Lifetime _lifetime;
};
