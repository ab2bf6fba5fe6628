/*
 * Gathers typed keys into a run of text and turns each key into a row to move to. type() searches
 * the rows already fetched, and where waiting rows might hold a nearer match it asks the drive for
 * their pages and remembers the start in _waitingFrom. Changes in the model then repeat the search
 * through _lookAgain() until it is settled. That waiting state ends only in cancel(), which a new
 * key, the timer, a model reset and a change of model or drive all reach.
 */
#include "type_to_find.h"

#include "drive/drive_entries_model.h"
#include "drive/drive_state.h"
#include "drive/entry_presentation.h"

#include <QStringList>

TypeToFind::TypeToFind(QObject *parent)
    : QObject(parent)
{
    _waitEnds.setSingleShot(true);
    _waitEnds.setInterval(pauseMs);
    connect(&_waitEnds, &QTimer::timeout, this, &TypeToFind::cancel);
}

void TypeToFind::setModel(DriveEntriesModel *model)
{
    if (model == _model)
        return;
    cancel();
    for (QMetaObject::Connection &c : _rowsChanged)
        disconnect(c);
    _model = model;
    _typed.clear();
    if (_model) {
        // Pages come in place of waiting rows; a new listing resets the model.
        _rowsChanged[0] = connect(_model, &QAbstractItemModel::dataChanged, this, &TypeToFind::_lookAgain);
        _rowsChanged[1] = connect(_model, &QAbstractItemModel::rowsInserted, this, &TypeToFind::_lookAgain);
        _rowsChanged[2] = connect(_model, &QAbstractItemModel::modelReset, this, &TypeToFind::cancel);
    }
    Q_EMIT modelChanged();
}

void TypeToFind::setDrive(DriveState *drive)
{
    if (drive == _drive)
        return;
    // Called while _drive is still the old one, which is the one that has to stop fetching.
    cancel();
    _drive = drive;
    Q_EMIT driveChanged();
}

bool TypeToFind::takes(const QString &text, int modifiers) const
{
    if (text.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool running = !_typed.isEmpty() && _lastKey.isValid() && _lastKey.elapsed() <= pauseMs;
    for (const QChar c : text) {
        // After "a", a space 400 ms later is taken, one 1500 ms later is not. Control characters,
        // such as the text of Enter, fail all three tests.
        if (c == QLatin1Char(' ') ? !running : !c.isLetterOrNumber() && !c.isPunct() && !c.isSymbol())
            return false;
    }
    return true;
}

TypeToFind::Rows TypeToFind::_rows() const
{
    Rows out;
    const int rows = _model->rowCount();
    out.names.reserve(rows);
    out.waiting.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex at = _model->index(row);
        out.names.append(_model->data(at, DriveEntriesModel::NameRole).toString());
        out.waiting.append(_model->data(at, DriveEntriesModel::IsPlaceholderRole).toBool());
    }
    return out;
}

int TypeToFind::_look(const Rows &rows, int start, bool skipWaiting) const
{
    if (skipWaiting)
        return entry_presentation::typeToFindRowPast(rows.names, {}, _typed, start, int(rows.names.size()));
    return entry_presentation::typeToFindRowPast(rows.names, rows.waiting, _typed, start, DriveState::maxRowsToFind);
}

int TypeToFind::type(const QString &text, int currentRow)
{
    // A new key supersedes the search that waited for pages.
    cancel();
    // The age of the last key is read before the timer restarts below; the other way round no run
    // would ever end.
    if (!_lastKey.isValid() || _lastKey.elapsed() > pauseMs)
        _typed.clear();
    _lastKey.start();
    _typed += text;
    if (!_model)
        return -1;
    const Rows listed = _rows();
    const int rows = int(listed.names.size());
    const int start = entry_presentation::typeToFindStart(_typed, currentRow);
    // A match among the rows fetched after the current one is taken at once.
    const int fetched = _look(listed, start, true);
    // With start 40, a match at 45 is taken at once, but one at 3 has wrapped round, and a waiting
    // row after 40 would come before it. An empty listing must leave here, as the modulo below
    // divides by rows.
    if (fetched >= start || !_drive || rows == 0)
        return fetched;
    // Else rows waiting after the current one (then from the top) may hold one.
    const int row = _look(listed, start, false);
    if (row != entry_presentation::typeToFindWaits)
        return row;
    // A start past the last row wraps to the top: 50 of 50 rows gives 0. It is set before the
    // fetch, so rows that arrive during that call are searched too.
    _waitingFrom = start % rows;
    _waitEnds.start();
    _drive->fetchRowsToFind(_waitingFrom, DriveState::maxRowsToFind);
    return -1;
}

void TypeToFind::cancel()
{
    if (_waitingFrom < 0)
        return;
    _waitingFrom = -1;
    _waitEnds.stop();
    if (_drive)
        _drive->stopFetchingToFind();
}

void TypeToFind::_lookAgain()
{
    if (_waitingFrom < 0 || !_model)
        return;
    // Searches from the remembered start, not from where the keyboard is now.
    const int row = _look(_rows(), _waitingFrom, false);
    if (row == entry_presentation::typeToFindWaits)
        return;
    // The wait ends before found() is emitted, so a receiver may start a new search at once.
    // Without a match it ends silently.
    cancel();
    if (row >= 0)
        Q_EMIT found(row);
}
