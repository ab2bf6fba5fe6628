#include "drive/drive_state.h"

#include "drive/drive_log.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "drive/offlined_entries.h"
#include "transfers/transfer_queue.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcDrive, "abrinak.drive")

DriveState::DriveState(FileEntriesApi *api, EntryCache *cache, OfflinedEntries *offlinedEntries,
                       TransferQueue *transferQueue, Confirmer *confirmer, LoadingOverlay *loading, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _cache(cache)
    , _offlinedEntries(offlinedEntries)
    , _transferQueue(transferQueue)
    , _confirmer(confirmer)
    , _loading(loading)
    , _scrollController(new DriveScrollController(this))
    , _model(new DriveEntriesModel(cache, offlinedEntries, [this](qint64 id) { return isSelected(id); }, this))
{
    _model->setApi(api);
    _bindToScrollController();
    _activePage = std::make_shared<RootFolderPage>();
    _startLoad(1);
    if (_transferQueue) {
        _transferQueueSub = connect(_transferQueue, &TransferQueue::uploadCompleted, this,
                                    [this](const FileEntryPtr &entry) { _onUploadCompleted(entry); });
    }
}

DriveState::~DriveState()
{
    dispose();
}

void DriveState::dispose()
{
    disconnect(_transferQueueSub);
    if (_cancelToken && !_cancelToken->isCancelled())
        _cancelToken->cancel();
    _cancelToken.reset();
    disconnect(_scrollController, nullptr, this, nullptr);
}

void DriveState::notify()
{
    if (!_pendingChanges.isEmpty()) {
        const QList<DriveEntriesModel::Change> changes = std::move(_pendingChanges);
        _pendingChanges.clear();
        _model->apply(changes, _entryIds);
    }
    if (!_pendingEntryChanges.isEmpty()) {
        const QList<qint64> ids = std::move(_pendingEntryChanges);
        _pendingEntryChanges.clear();
        _model->entriesChanged(ids);
    }
    if (_selectionAll || !_pendingSelectionIds.isEmpty()) {
        _model->selectionChanged(_pendingSelectionIds, _selectionAll);
        _pendingSelectionIds.clear();
        _selectionAll = false;
    }
    Q_EMIT changed();
}

void DriveState::_setEntryIds(QList<qint64> ids, DriveEntriesModel::Change change)
{
    _entryIds = std::move(ids);
    // After a reset the rest of the log is moot; the model takes the final list.
    if (change.kind == DriveEntriesModel::Change::reset)
        _pendingChanges.clear();
    _pendingChanges.append(std::move(change));
}

QVariantList DriveState::selectedEntryIdsVariant() const
{
    QVariantList out;
    out.reserve(_selectedEntryIds.size());
    for (qint64 id : _selectedEntryIds)
        out.append(QVariant::fromValue(id));
    return out;
}

// ---- Pages and loading ----

void DriveState::openPage(FilePagePtr page)
{
    if (!page || (_activePage && page->hash() == _activePage->hash()))
        return;
    clearEntries();
    scrollTo();
    _activePage = std::move(page);
    _setSelection({}, {}, true);
    _startLoad(1);
}

void DriveState::clearEntries()
{
    _showingSaved = false;
    _savedIds.clear();
    _pagination = ListingPagination();
    _setEntryIds({}, {DriveEntriesModel::Change::reset, 0, {}, {}});
}

void DriveState::scrollTo()
{
    _scrollController->jumpTo(0);
}

void DriveState::_startLoad(int n)
{
    _runLoad(loadEntries(n));
}

void DriveState::_reload()
{
    _runLoad(reloadEntries());
}

QCoro::Task<> DriveState::_runLoad(QCoro::Task<> load)
{
    const Lifetime::Watch alive = _lifetime.watch();
    try {
        co_await std::move(load);
    } catch (const std::exception &e) {
        qCWarning(lcDrive) << "listing could not be read:" << e.what();
        if (alive) {
            _isLoading = false;
            notify();
            Q_EMIT loadFailed(QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<> DriveState::loadEntries(int n)
{
    const Lifetime::Watch alive = _lifetime.watch();
    _isLoading = true;
    if (_cancelToken && !_cancelToken->isCancelled())
        _cancelToken->cancel();
    const CancelTokenPtr token = std::make_shared<CancelToken>();
    _cancelToken = token;
    const FilePagePtr page = _activePage;
    const Json q = page->getQueryParams(n);
    // A newer load takes over from a refresh of saved rows; the rows stay.
    _showingSaved = false;
    _savedIds.clear();
    // The home listing at start: the saved first page is drawn at once and the
    // fresh one replaces it when it comes.
    bool fromSaved = false;
    if (n == 1 && !_savedRowsTried && dynamic_cast<const RootFolderPage *>(page.get()) && !hasCurrentPage()
        && _entryIds.isEmpty() && !q.contains("skipLoadFromBackend")) {
        _savedRowsTried = true;
        fromSaved = _showSavedRows(q);
    }

    std::optional<QString> response;
    std::optional<BackendError> failure;
    if (!q.contains("skipLoadFromBackend")) {
        try {
            response = co_await _api->loadEntries(q, token);
        } catch (const BackendError &e) {
            failure = e;
        }
        if (!alive)
            co_return;
        // A reply that slipped through after a newer load replaced this one.
        if (!failure && token->isCancelled()) {
            failure = BackendError();
            failure->isCancel = true;
        }
        if (!failure && _cancelToken == token)
            _cancelToken.reset();
    }

    if (!failure) {
        if (response)
            _cache->cacheResponse(*response, q);
        if (fromSaved && _showingSaved) {
            _replaceSavedRows(response);
            co_return;
        }
        _handleRawLoadedEntriesResponse(response);
        if (const auto *offline = dynamic_cast<const OfflinedPage *>(page.get()); offline && response) {
            _pagination = ListingPagination::of(offline->paginationOf(n));
            notify();
        }
        co_return;
    }

    const BackendError &e = *failure;
    // A superseded load never touches the state; the newer load owns it. (Checked
    // before the offline fallback so that a cancelled offline page load does not
    // append the store's rows next to the newer load's.)
    if (e.isCancel)
        co_return;
    if (fromSaved && _showingSaved) {
        // The saved rows are what a lost connection would show; they stay, as
        // they would then.
        qCInfo(lcDrive) << "home listing kept from the saved answer:" << e.message;
        _showingSaved = false;
        _savedIds.clear();
        _isLoading = false;
        if (_cancelToken == token)
            _cancelToken.reset();
        notify();
        co_return;
    }
    if (dynamic_cast<OfflinedPage *>(page.get()) && _offlinedEntries) {
        const Json map = co_await _offlinedEntries->loadEntries(n, q);
        if (!alive || _cancelToken != token)
            co_return;
        _cancelToken.reset();
        _handleLoadEntriesResponse(map);
        co_return;
    }
    if (e.noInternet) {
        const std::optional<QString> saved = co_await _cache->getResponse(q);
        if (!alive)
            co_return;
        if (saved) {
            if (_cancelToken == token)
                _cancelToken.reset();
            _handleRawLoadedEntriesResponse(saved);
            co_return;
        }
    }
    _lastError = e;
    _isLoading = false;
    if (_cancelToken == token)
        _cancelToken.reset();
    notify();
}

/// A listing answer's text read as JSON; none when absent or unreadable.
static std::optional<Json> parsedResponse(const std::optional<QString> &response)
{
    if (!response)
        return std::nullopt;
    try {
        return parseJson(response->toUtf8());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void DriveState::_handleRawLoadedEntriesResponse(const std::optional<QString> &response)
{
    std::optional<Json> map = parsedResponse(response);
    _handleLoadEntriesResponse(map);
}

void DriveState::_handleLoadEntriesResponse(const std::optional<Json> &map)
{
    _pagination = ListingPagination::of(map ? Pagination::fromJson(*map) : Pagination::empty());
    QList<qint64> ids = _entryIds;
    DriveEntriesModel::Change change{DriveEntriesModel::Change::insert, int(ids.size()), {}, {}};
    if (map && map->is_object()) {
        if (auto data = map->find("data"); data != map->end() && data->is_array()) {
            change.ids.reserve(qsizetype(data->size()));
            for (const Json &item : *data) {
                auto entry = std::make_shared<FileEntry>(FileEntry::fromJson(item));
                const qint64 id = entry->id;
                _cache->set(id, std::move(entry));
                ids.append(id);
                change.ids.append(id);
            }
        }
    }
    _setEntryIds(std::move(ids), std::move(change));
    _lastError.reset();
    _isLoading = false;
    notify();
}

// Read on the UI thread before the first frame: an answer far larger than a page
// of entries is not worth blocking the start for.
static constexpr qint64 maxSavedRowsBytes = 4 * 1024 * 1024;

bool DriveState::_showSavedRows(const Json &query)
{
    const LocalStorageAdapter &store = _cache->storage();
    const QString key = EntryCache::_responseCacheKey(query);
    const qint64 size = QFileInfo(store.pathOf(key)).size();
    if (size <= 0 || size > maxSavedRowsBytes)
        return false;
    const std::optional<QString> text = store.get(key);
    if (!text)
        return false;
    QList<FileEntryPtr> entries;
    ListingPagination pagination;
    try {
        const Json map = parseJson(text->toUtf8());
        if (!map.is_object())
            return false;
        const auto data = map.find("data");
        // An empty saved listing would show the empty state until the answer
        // comes; the spinner is the honest picture then.
        if (data == map.end() || !data->is_array() || data->empty())
            return false;
        for (const Json &item : *data)
            entries.append(std::make_shared<FileEntry>(FileEntry::fromJson(item)));
        pagination = ListingPagination::of(Pagination::fromJson(map));
    } catch (const std::exception &e) {
        qCInfo(lcDrive) << "saved home listing unreadable:" << e.what();
        return false;
    }
    QList<qint64> ids;
    ids.reserve(entries.size());
    for (FileEntryPtr &entry : entries) {
        const qint64 id = entry->id;
        // An entry seen in this run is at least as new as the saved text.
        if (!_cache->get(id))
            _cache->set(id, std::move(entry));
        ids.append(id);
    }
    _pagination = pagination;
    _savedIds = ids;
    _setEntryIds(ids, {DriveEntriesModel::Change::insert, 0, ids, {}});
    _showingSaved = true;
    _lastError.reset();
    notify(); // still loading: the fresh page is on its way
    return true;
}

void DriveState::_replaceSavedRows(const std::optional<QString> &response)
{
    std::optional<Json> map = parsedResponse(response);
    // Read every entry before touching the listing: a bad one fails the load
    // and leaves the saved rows as they are.
    QList<FileEntryPtr> entries;
    try {
        if (map && map->is_object()) {
            if (auto data = map->find("data"); data != map->end() && data->is_array()) {
                for (const Json &item : *data)
                    entries.append(std::make_shared<FileEntry>(FileEntry::fromJson(item)));
            }
        }
    } catch (...) {
        _showingSaved = false;
        _savedIds.clear();
        throw;
    }
    const ListingPagination pagination = ListingPagination::of(map ? Pagination::fromJson(*map) : Pagination::empty());

    QList<qint64> fresh;
    fresh.reserve(entries.size());
    for (FileEntryPtr &entry : entries) {
        const qint64 id = entry->id;
        _cache->set(id, std::move(entry));
        fresh.append(id);
    }
    // What the user did to the saved rows meanwhile (created, uploaded, deleted,
    // moved) was sent after the request left, so the answer may not show it yet.
    const QSet<qint64> saved(_savedIds.begin(), _savedIds.end());
    const QSet<qint64> current(_entryIds.begin(), _entryIds.end());
    QList<qint64> target;
    target.reserve(fresh.size());
    for (qint64 id : fresh) {
        if (!saved.contains(id) || current.contains(id))
            target.append(id);
    }
    const QSet<qint64> inTarget(target.begin(), target.end());
    QList<qint64> added;
    for (qint64 id : _entryIds) {
        if (!saved.contains(id) && !inTarget.contains(id))
            added.append(id);
    }
    if (!added.isEmpty()) {
        const qsizetype folders = std::count_if(target.begin(), target.end(), [this](qint64 id) {
            const FileEntryPtr e = _cache->get(id);
            return e && e->isFolder();
        });
        for (qsizetype i = 0; i < added.size(); ++i)
            target.insert(folders + i, added.at(i));
    }

    _changeEntryIdsTo(target);
    // Rows that stay show their fresh entry.
    _pendingEntryChanges.append(target);
    // A selected entry that left the listing is no longer selected.
    QList<qint64> selection;
    QList<qint64> dropped;
    const QSet<qint64> listed(target.begin(), target.end());
    for (qint64 id : _selectedEntryIds)
        (listed.contains(id) ? selection : dropped).append(id);
    if (!dropped.isEmpty())
        _setSelection(std::move(selection), std::move(dropped), false);

    _pagination = pagination;
    _showingSaved = false;
    _savedIds.clear();
    _lastError.reset();
    _isLoading = false;
    notify();
}

void DriveState::_changeEntryIdsTo(const QList<qint64> &target)
{
    const QList<qint64> &from = _entryIds;
    const qsizetype n = from.size();
    const qsizetype m = target.size();
    // The rows kept are a longest common subsequence; a table for two first
    // pages is small. Far larger lists are simply reset.
    if (n * m > 250000) {
        _setEntryIds(target, {DriveEntriesModel::Change::reset, 0, {}, {}});
        return;
    }
    std::vector<int> lcs(size_t((n + 1) * (m + 1)), 0);
    auto at = [&](qsizetype i, qsizetype j) -> int & { return lcs[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = from.at(i) == target.at(j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    QList<int> removedRows;
    QList<bool> keptInTarget(m, false);
    for (qsizetype i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && from.at(i) == target.at(j)) {
            keptInTarget[j] = true;
            ++i;
            ++j;
        } else if (j >= m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            removedRows.append(int(i++));
        } else {
            ++j;
        }
    }
    QList<qint64> ids;
    ids.reserve(m);
    for (qsizetype i = 0; i < n; ++i) {
        if (!removedRows.contains(int(i)))
            ids.append(from.at(i));
    }
    if (!removedRows.isEmpty())
        _setEntryIds(ids, {DriveEntriesModel::Change::remove, 0, {}, removedRows});
    // Insert the new ids run by run, left to right: each lands at its final row.
    for (qsizetype j = 0; j < m;) {
        if (keptInTarget.at(j)) {
            ++j;
            continue;
        }
        const qsizetype first = j;
        QList<qint64> run;
        while (j < m && !keptInTarget.at(j))
            run.append(target.at(j++));
        ids.insert(first, run.size(), 0);
        std::copy(run.begin(), run.end(), ids.begin() + first);
        _setEntryIds(ids, {DriveEntriesModel::Change::insert, int(first), run, {}});
    }
}

QCoro::Task<> DriveState::reloadEntries()
{
    deselectAll();
    scrollTo();
    clearEntries();
    co_await loadEntries(1);
}

void DriveState::_bindToScrollController()
{
    connect(_scrollController, &DriveScrollController::scrolled, this, [this] {
        if (!_scrollController->hasClients() || !_scrollController->isScrollingTowardsEnd())
            return;
        if (!(_scrollController->offset() > 0.9 * _scrollController->maxScrollExtent()))
            return;
        if (_isLoading || _lastError)
            return;
        if (_pagination.currentPage && _pagination.lastPage && *_pagination.currentPage < *_pagination.lastPage)
            _startLoad(int(*_pagination.currentPage + 1));
    });
}

void DriveState::setSearchFilter(const QString &key, const std::optional<QString> &value, bool reload)
{
    Json &params = _activePage->staticQueryParams;
    const std::string k = key.toStdString();
    const Json wanted = value ? Json(value->toStdString()) : Json(nullptr);
    const Json current = params.contains(k) ? params[k] : Json(nullptr);
    if (current == wanted)
        return;
    params[k] = wanted;
    if (reload)
        _reload();
    notify();
}

// ---- Selection ----

void DriveState::_setSelection(QList<qint64> ids, QList<qint64> changedIds, bool all)
{
    if (all) {
        _selectionAll = true;
    } else {
        _pendingSelectionIds.append(changedIds);
    }
    _selectedEntryIds = std::move(ids);
    _selectedSet = QSet<qint64>(_selectedEntryIds.begin(), _selectedEntryIds.end());
}

void DriveState::selectAll()
{
    _setSelection(_entryIds, {}, true);
    notify();
}

void DriveState::deselectAll()
{
    const QList<qint64> previous = _selectedEntryIds;
    _setSelection({}, previous, false);
    notify();
}

void DriveState::toggleEntry(const FileEntry &entry)
{
    toggleEntryId(entry.id);
}

void DriveState::toggleEntryId(qint64 id)
{
    QList<qint64> ids = _selectedEntryIds;
    if (ids.contains(id))
        ids.removeAll(id);
    else
        ids.append(id);
    _setSelection(std::move(ids), {id}, false);
    notify();
}

void DriveState::selectRange(int from, int to)
{
    if (_entryIds.isEmpty())
        return;
    const int first = std::clamp(std::min(from, to), 0, int(_entryIds.size()) - 1);
    const int last = std::clamp(std::max(from, to), 0, int(_entryIds.size()) - 1);
    QList<qint64> ids = _selectedEntryIds;
    QList<qint64> added;
    for (int row = first; row <= last; ++row) {
        const qint64 id = _entryIds.at(row);
        if (!_selectedSet.contains(id)) {
            ids.append(id);
            added.append(id);
        }
    }
    if (added.isEmpty())
        return;
    _setSelection(std::move(ids), std::move(added), false);
    notify();
}

// ---- For QML screens ----

void DriveState::openPageOfKind(const QString &kind)
{
    FilePagePtr page;
    if (kind == QLatin1String("root"))
        page = std::make_shared<RootFolderPage>();
    else if (kind == QLatin1String("recent"))
        page = std::make_shared<RecentPage>();
    else if (kind == QLatin1String("shares"))
        page = std::make_shared<SharesPage>();
    else if (kind == QLatin1String("starred"))
        page = std::make_shared<StarredPage>();
    else if (kind == QLatin1String("trash"))
        page = std::make_shared<TrashPage>();
    else if (kind == QLatin1String("offlined"))
        page = std::make_shared<OfflinedPage>(_offlinedEntries);
    else if (kind == QLatin1String("search"))
        page = std::make_shared<SearchPage>();
    if (page)
        openPage(std::move(page));
    else
        qCWarning(lcDrive) << "no page of kind" << kind;
}

bool DriveState::openFolderPage(qint64 folderId)
{
    const FileEntryPtr folder = _cache->get(folderId);
    if (!folder || !folder->isFolder())
        return false;
    openPage(std::make_shared<FolderPage>(folder));
    return true;
}

void DriveState::reload()
{
    _reload();
}

void DriveState::loadNextPage()
{
    if (_isLoading)
        return;
    _startLoad(int(_pagination.currentPage.value_or(0) + 1));
}

void DriveState::setSearchFilterValue(const QString &key, const QVariant &value, bool reload)
{
    const QString text = value.isNull() || !value.isValid() ? QString() : value.toString();
    setSearchFilter(key, text.isEmpty() ? std::nullopt : std::optional<QString>(text), reload);
}
