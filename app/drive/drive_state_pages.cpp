// Which pages of the listing the drive state asks for, and when: those of the
// rows the view shows, in any order, then the next screen's in the direction of
// travel. A jump (End, the scroll bar's thumb) waits until the view rests, so
// the rows flown past are not fetched.
#include "drive/drive_state.h"

#include <QTimer>

void DriveState::_onRowsShown(int first, int last)
{
    if (first < 0 || last < first)
        return;
    const int screen = last - first + 1;
    const bool jump = _shownFirst >= 0 && (first > _shownLast + screen || last < _shownFirst - screen);
    if (first != _shownFirst)
        _shownTowardsEnd = first > _shownFirst;
    _shownFirst = first;
    _shownLast = last;
    if (jump)
        _restTimer->start();
    else
        _fetchShown();
}

void DriveState::_fetchShown(bool retry)
{
    _fetchShownPages(retry);
    _fetchToFind();
}

void DriveState::_fetchShownPages(bool retry)
{
    if (_shownFirst < 0 || !hasCurrentPage() || showingSavedRows())
        return;
    // A failed page waits for the retry (F5, the retry at the end or on a row).
    if (!retry && (_lastError || _fruitlessAnswers >= maxFruitlessAnswers))
        return;
    QList<int> wanted = _listing.pagesWithPlaceholders(_shownFirst, _shownLast);
    // The next screen once the rows shown are in.
    if (wanted.isEmpty()) {
        const int screen = _shownLast - _shownFirst + 1;
        wanted = _shownTowardsEnd ? _listing.pagesWithPlaceholders(_shownLast + 1, _shownLast + screen)
                                  : _listing.pagesWithPlaceholders(_shownFirst - screen, _shownFirst - 1);
    }
    for (int n : std::as_const(wanted)) {
        if (_pageTokens.contains(n))
            continue;
        if (_pageTokens.size() >= maxPagesInFlight) {
            // Pages of rows the view has left give way to those it shows.
            int gone = 0;
            for (auto it = _pageTokens.cbegin(); it != _pageTokens.cend() && !gone; ++it) {
                if (!wanted.contains(it.key()))
                    gone = it.key();
            }
            if (!gone)
                break;
            _cancelPage(gone);
        }
        _startLoad(n);
    }
}

void DriveState::fetchRowsToFind(int from, int count)
{
    if (from < 0 || count <= 0) {
        stopFetchingToFind();
        return;
    }
    _findFrom = from;
    _findRows = std::min(count, maxRowsToFind);
    _findPagesLeft = (_findRows + _listing.perPage() - 1) / _listing.perPage() + 1;
    _fetchToFind();
}

void DriveState::stopFetchingToFind()
{
    _findFrom = -1;
    _findRows = _findPagesLeft = 0;
}

void DriveState::_fetchToFind()
{
    if (_findFrom < 0 || !hasCurrentPage() || showingSavedRows() || _lastError
        || _fruitlessAnswers >= maxFruitlessAnswers)
        return;
    const int rows = _listing.rowCount();
    const int from = std::min(_findFrom, rows);
    const int end = from + std::min(_findRows, rows); // past the last row wanted, round to the top
    QList<int> wanted = _listing.pagesWithPlaceholders(from, std::min(end, rows) - 1);
    if (end > rows)
        wanted += _listing.pagesWithPlaceholders(0, end - rows - 1);
    for (int n : std::as_const(wanted)) {
        if (_findPagesLeft <= 0 || _pageTokens.size() >= maxPagesInFlight)
            break;
        if (_pageTokens.contains(n))
            continue;
        --_findPagesLeft;
        _startLoad(n);
    }
}

void DriveState::loadNextPage()
{
    _fruitlessAnswers = 0;
    if (_shownFirst >= 0 && !_listing.pagesWithPlaceholders(_shownFirst, _shownLast).isEmpty()) {
        _fetchShown(true);
        return;
    }
    if (_isLoading)
        return;
    _startLoad(int(_pagination.currentPage.value_or(0) + 1));
}
