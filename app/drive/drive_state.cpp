#include "drive/drive_state.h"

#include "drive/drive_log.h"
#include "drive/entry_cache.h"
#include "drive/entry_presentation.h"
#include "drive/listing_diff.h"
#include "entries/file_entries_api.h"
#include "core/preference_state.h"
#include "drive/offlined_entries.h"
#include "transfers/transfer_queue.h"

#include <QScopeGuard>
#include <QTimer>
#include <utility>

Q_LOGGING_CATEGORY(lcDrive, "abrinak.drive")

DriveState::DriveState(FileEntriesApi *api, EntryCache *cache, OfflinedEntries *offlinedEntries,
                       TransferQueue *transferQueue, Confirmer *confirmer, LoadingOverlay *loading,
                       PreferenceState *preferences, QObject *parent)
    : QObject(parent)
    , _api(api)
    , _cache(cache)
    , _offlinedEntries(offlinedEntries)
    , _transferQueue(transferQueue)
    , _confirmer(confirmer)
    , _loading(loading)
    , _preferences(preferences)
    , _scrollController(new DriveScrollController(this))
    , _model(new DriveEntriesModel(cache, offlinedEntries, [this](qint64 id) { return isSelected(id); }, this))
    , _lookup(new EntryLookup(api, cache, this))
    , _restTimer(new QTimer(this))
    , _savedFirstPage(cache)
{
    _model->setApi(api);
    _restTimer->setSingleShot(true);
    _restTimer->setInterval(restAfterJumpMs);
    connect(_restTimer, &QTimer::timeout, this, [this] { _fetchShown(); });
    connect(_lookup, &EntryLookup::found, _model, &DriveEntriesModel::locationsChanged);
    _bindToScrollController();
    if (_preferences) {
        _orderBy = _preferences->fileListOrderBy();
        _orderDir = _preferences->fileListOrderDir();
        connect(_preferences, &PreferenceState::fileListOrderChanged, this,
                [this] { _applyOrder(_preferences->fileListOrderBy(), _preferences->fileListOrderDir()); });
    }
    // The home listing, the first screen after sign-in, in its own order.
    _activePage = std::make_shared<RootFolderPage>(RootFolderPage::Order::newestFirst);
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
    _cancelPages();
    _restTimer->stop();
    disconnect(_scrollController, nullptr, this, nullptr);
}

void DriveState::notify()
{
    if (!_pendingChanges.isEmpty()) {
        const QList<DriveEntriesModel::Change> changes = std::move(_pendingChanges);
        _pendingChanges.clear();
        _model->apply(changes, _listing.ids());
        _touch(listingConcern);
    }
    QList<qint64> updated;
    if (!_pendingEntryChanges.isEmpty()) {
        updated = std::move(_pendingEntryChanges);
        _pendingEntryChanges.clear();
        _model->entriesChanged(updated);
    }
    const bool selection = _selection.hasChanges();
    if (selection) {
        const EntrySelection::Changes changes = _selection.takeChanges();
        _model->selectionChanged(changes.ids, changes.everyRow);
    }
    const unsigned dirty = std::exchange(_dirty, 0u);
    if (dirty & pageConcern)
        Q_EMIT activePageChanged();
    if (dirty & filtersConcern)
        Q_EMIT filtersChanged();
    if (dirty & listingConcern)
        Q_EMIT listingChanged();
    if (selection)
        Q_EMIT selectionChanged();
    if (!updated.isEmpty())
        Q_EMIT entriesUpdated(updated);
}

void DriveState::_applyChanges(const QList<DriveEntriesModel::Change> &changes)
{
    if (changes.isEmpty())
        return;
    _touch(listingConcern);
    for (const DriveEntriesModel::Change &change : changes) {
        // After a reset the rest of the log is moot; the model takes the final list.
        if (change.kind == DriveEntriesModel::Change::reset)
            _pendingChanges.clear();
        _pendingChanges.append(change);
    }
}

QVariantList DriveState::selectedEntryIdsVariant() const
{
    QVariantList out;
    out.reserve(_selection.ids().size());
    for (qint64 id : _selection.ids())
        out.append(QVariant::fromValue(id));
    return out;
}

QString DriveState::bodyState() const
{
    using B = entry_presentation::ListingBody;
    switch (entry_presentation::listingBody(hasCurrentPage(), _isLoading, hasError(), total(), entryCount())) {
    case B::spinner: return QStringLiteral("spinner");
    case B::error: return QStringLiteral("error");
    case B::noResults: return QStringLiteral("noResults");
    case B::entries: break;
    }
    return QStringLiteral("entries");
}

QString DriveState::footerState() const
{
    using F = entry_presentation::ListingFooter;
    // Saved rows waiting for their fresh page show no spinner below them, nor do
    // rows waiting for their page (they say so themselves).
    const bool loadingMore = _isLoading && !showingSavedRows() && !_listing.hasPlaceholders();
    switch (entry_presentation::listingFooter(hasCurrentPage(), loadingMore, hasError(), lastErrorNoInternet())) {
    case F::spinner: return QStringLiteral("spinner");
    case F::error: return QStringLiteral("error");
    case F::none: break;
    }
    return QStringLiteral("none");
}

QString DriveState::listingSavedAtText() const
{
    return _listingSavedAt ? entry_presentation::savedAtText(*_listingSavedAt, QDateTime::currentDateTime()) : QString();
}

void DriveState::_setListingSavedAt(std::optional<QDateTime> savedAt)
{
    if (_listingSavedAt != savedAt)
        _touch(listingConcern);
    _listingSavedAt = std::move(savedAt);
}

void DriveState::_setLoading(bool loading)
{
    if (_isLoading != loading)
        _touch(listingConcern);
    _isLoading = loading;
}

void DriveState::_setLastError(std::optional<BackendError> error)
{
    if (_lastError.has_value() || error.has_value())
        _touch(listingConcern);
    _lastError = std::move(error);
}

// ---- Pages and loading ----

void DriveState::openPage(FilePagePtr page)
{
    if (!page)
        return;
    page->setSortOrder(_orderBy, _orderDir);
    if (_activePage && page->sameListingAs(*_activePage)) {
        // The same rows under another screen (home, then the files screen in the
        // same order): the listing stays, the page says what the new screen offers.
        if (page->sortable() != _activePage->sortable()) {
            _activePage = std::move(page);
            _touch(pageConcern);
            notify();
        }
        return;
    }
    clearEntries();
    scrollTo();
    _activePage = std::move(page);
    _model->setShowsLocation(_activePage->isSearch());
    _touch(pageConcern);
    _selection.clear(true);
    _startLoad(1);
}

void DriveState::clearEntries()
{
    _savedFirstPage.settle();
    _setListingSavedAt(std::nullopt);
    _pagination = ListingPagination();
    _cancelPages();
    ++_generation;
    _shownFirst = _shownLast = -1;
    stopFetchingToFind();
    _restTimer->stop();
    _fruitlessAnswers = 0;
    _applyChanges(_listing.clear());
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
            _setLoading(!_pageTokens.isEmpty());
            notify();
            Q_EMIT loadFailed(QString::fromUtf8(e.what()));
        }
    }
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

QCoro::Task<> DriveState::loadEntries(int n)
{
    const Lifetime::Watch alive = _lifetime.watch();
    n = std::max(1, n);
    // A first page starts a listing and supersedes every page on its way; any
    // other page supersedes only an earlier request of itself.
    if (!hasCurrentPage())
        _cancelPages();
    else
        _cancelPage(n);
    const CancelTokenPtr token = std::make_shared<CancelToken>();
    _pageTokens.insert(n, token);
    _setLoading(true);
    const unsigned generation = _generation;
    const auto superseded = [&] { return !alive || _generation != generation || _pageTokens.value(n) != token; };
    // However the load ends (an error of the app too), its request is no longer on its way.
    const auto ended = qScopeGuard([&] {
        if (alive)
            _endPage(n, token);
    });
    const FilePagePtr page = _activePage;
    const Json q = page->getQueryParams(n);
    // A newer load takes over from a refresh of saved rows; the rows stay.
    _savedFirstPage.settle();
    // The home listing at start: the saved first page is drawn at once and the
    // fresh one replaces it when it comes.
    bool fromSaved = false;
    if (n == 1 && !_savedFirstPage.tried() && page->startsFromSavedRows() && !hasCurrentPage()
        && _listing.rowCount() == 0 && !q.contains("skipLoadFromBackend"))
        fromSaved = _showSavedRows(q);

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
        if (!failure && (token->isCancelled() || superseded())) {
            failure = BackendError();
            failure->isCancel = true;
        }
    }

    if (!failure) {
        _endPage(n, token);
        if (n == 1)
            _setListingSavedAt(std::nullopt);
        if (response)
            _cache->cacheResponse(*response, q);
        if (fromSaved && _savedFirstPage.showing()) {
            _replaceSavedRows(response);
            co_return;
        }
        std::optional<Pagination> own = response ? page->ownPagination(n) : std::nullopt;
        _takeAnswer(parsedResponse(response), n, own);
        co_return;
    }

    const BackendError &e = *failure;
    // A superseded load never touches the state; the newer load owns it. (Checked
    // before the offline fallback so that a cancelled offline page load does not
    // add the store's rows next to the newer load's.)
    if (e.isCancel)
        co_return;
    if (fromSaved && _savedFirstPage.showing()) {
        // The saved rows are what a lost connection would show; they stay, as
        // they would then.
        qCInfo(lcDrive) << "home listing kept from the saved answer:" << e.message;
        _savedFirstPage.settle();
        _setListingSavedAt(_cache->savedAt(q));
        _touch(listingConcern);
        _endPage(n, token);
        notify();
        co_return;
    }
    if (OfflinedEntries *store = page->offlineStore()) {
        const Json map = co_await store->loadEntries(n, q);
        if (superseded())
            co_return;
        _endPage(n, token);
        _takeAnswer(map, n, std::nullopt);
        co_return;
    }
    if (e.noInternet) {
        const std::optional<QString> saved = co_await _cache->getResponse(q);
        if (superseded())
            co_return;
        if (saved) {
            _endPage(n, token);
            _setListingSavedAt(_cache->savedAt(q).value_or(QDateTime::currentDateTime()));
            _takeAnswer(parsedResponse(saved), n, std::nullopt);
            co_return;
        }
    }
    _setLastError(e);
    _endPage(n, token);
    notify();
}

void DriveState::_cancelPage(int n)
{
    if (const CancelTokenPtr token = _pageTokens.take(n); token && !token->isCancelled())
        token->cancel();
}

void DriveState::_cancelPages()
{
    const QHash<int, CancelTokenPtr> tokens = std::exchange(_pageTokens, {});
    for (const CancelTokenPtr &token : tokens) {
        if (!token->isCancelled())
            token->cancel();
    }
}

bool DriveState::_endPage(int n, const CancelTokenPtr &token)
{
    const bool own = _pageTokens.value(n) == token;
    if (own)
        _pageTokens.remove(n);
    _setLoading(!_pageTokens.isEmpty());
    return own;
}

/// The entries of an answer's "data", in order; one that does not read throws.
static QList<FileEntryPtr> answerEntries(const std::optional<Json> &map)
{
    QList<FileEntryPtr> entries;
    if (map && map->is_object()) {
        if (auto data = map->find("data"); data != map->end() && data->is_array()) {
            entries.reserve(qsizetype(data->size()));
            for (const Json &item : *data)
                entries.append(std::make_shared<FileEntry>(FileEntry::fromJson(item)));
        }
    }
    return entries;
}

void DriveState::_handleRawLoadedEntriesResponse(const std::optional<QString> &response)
{
    _handleLoadEntriesResponse(parsedResponse(response));
}

void DriveState::_handleLoadEntriesResponse(const std::optional<Json> &map)
{
    // The page the answer says it is.
    const Pagination p = map ? Pagination::fromJson(*map) : Pagination::empty();
    _takeAnswer(map, int(std::clamp<qint64>(p.currentPage, 1, SparseListing::maxRows)), std::nullopt);
}

void DriveState::_takeAnswer(const std::optional<Json> &map, int n, const std::optional<Pagination> &own)
{
    const Pagination p = own ? *own : map ? Pagination::fromJson(*map) : Pagination::empty();
    _pagination = ListingPagination::of(p);
    _touch(listingConcern);
    // An entry that fails to read stops the handling before the rows change.
    const QList<FileEntryPtr> entries = answerEntries(map);
    QList<qint64> ids;
    ids.reserve(entries.size());
    for (const FileEntryPtr &entry : entries) {
        _cache->set(entry->id, entry);
        ids.append(entry->id);
    }
    const int waiting = _listing.placeholderCount();
    const QList<DriveEntriesModel::Change> changes = _listing.takePage(n, ids, p.total);
    const bool filled = std::any_of(changes.begin(), changes.end(), [](const DriveEntriesModel::Change &c) {
        return c.kind == DriveEntriesModel::Change::replace || c.kind == DriveEntriesModel::Change::insert;
    });
    // Rows were waiting and the answer brought none of them: a backend that keeps
    // doing so is not asked again by itself.
    _fruitlessAnswers = waiting > 0 && !filled ? _fruitlessAnswers + 1 : 0;
    _applyChanges(changes);
    _setLastError(std::nullopt);
    _setLoading(!_pageTokens.isEmpty());
    notify();
    if (_activePage->isSearch())
        _lookUpLocations(entries);
    _fetchShown();
}

void DriveState::_lookUpLocations(const QList<FileEntryPtr> &entries)
{
    QList<qint64> parents;
    for (const FileEntryPtr &e : entries) {
        if (e->parentId && !_cache->get(*e->parentId) && !parents.contains(*e->parentId))
            parents.append(*e->parentId);
    }
    _lookup->fetchMissing(parents);
}

bool DriveState::_showSavedRows(const Json &query)
{
    const std::optional<SavedFirstPage::Rows> rows = _savedFirstPage.show(query);
    if (!rows)
        return false;
    _pagination = rows->pagination;
    // The saved first page and, below it, rows for the rest of its total.
    _applyChanges(_listing.takePage(1, rows->ids, rows->pagination.total.value_or(0)));
    _setLastError(std::nullopt);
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
        entries = answerEntries(map);
    } catch (...) {
        _savedFirstPage.settle();
        throw;
    }
    const ListingPagination pagination = ListingPagination::of(map ? Pagination::fromJson(*map) : Pagination::empty());

    QList<qint64> fresh;
    fresh.reserve(entries.size());
    for (const FileEntryPtr &entry : entries) {
        _cache->set(entry->id, entry);
        fresh.append(entry->id);
    }
    const QList<qint64> target = _savedFirstPage.merged(fresh, _listing.loadedIds());
    _applyChanges(_listing.replaceTop(target, pagination.total.value_or(0)));
    // Rows that stay show their fresh entry.
    _pendingEntryChanges.append(target);
    // A selected entry that left the listing is no longer selected.
    _selection.keepOnly(QSet<qint64>(target.begin(), target.end()));

    _pagination = pagination;
    _savedFirstPage.settle();
    _touch(listingConcern);
    _setLastError(std::nullopt);
    _setLoading(!_pageTokens.isEmpty());
    notify();
    _fetchShown();
}

// Deselecting comes first because it notifies at once, while the rows are still listed. The reset
// queued afterwards goes out with the load's notify.
QCoro::Task<> DriveState::reloadEntries()
{
    deselectAll();
    scrollTo();
    clearEntries();
    co_await loadEntries(1);
}

void DriveState::_bindToScrollController()
{
    connect(_scrollController, &DriveScrollController::rowsShown, this, &DriveState::_onRowsShown);
}
