// Keeping the transfers list's rows in step with the queue without resets.
#include "transfers/transfers_model.h"

#include "transfers/transfer_queue.h"

#include <QSet>

namespace {

using Row = QPair<QString, FileTransferPtr>;

/// Downloads, then uploads, then offline copies, each in queue order.
QList<Row> rowsOf(const TransferQueue *queue)
{
    QList<Row> rows;
    if (!queue)
        return rows;
    const TransferMapPtr map = queue->transfers();
    for (FileTransferType type : {FileTransferType::download, FileTransferType::upload, FileTransferType::offline})
        for (const auto &[key, t] : map->items())
            if (t->type() == type)
                rows.append({key, t});
    return rows;
}

} // namespace

void TransfersModel::rebuild()
{
    const QList<Row> next = rowsOf(_queue);
    const int before = int(_rows.size());
    QHash<QString, FileTransferType> nextKeys;
    for (const Row &r : next)
        nextKeys.insert(r.first, r.second->type());

    // Rows whose transfer left, or moved to another section, go first; the queue
    // keeps the order of what stays, so the rest is a merge of two ordered lists.
    for (int i = int(_rows.size()) - 1; i >= 0;) {
        const auto stays = [&](int r) {
            const auto it = nextKeys.constFind(_rows.at(r).first);
            return it != nextKeys.cend() && *it == _rows.at(r).second->type();
        };
        if (stays(i)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !stays(first - 1))
            --first;
        beginRemoveRows({}, first, i);
        _rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }
    QSet<QString> kept;
    for (const Row &r : std::as_const(_rows))
        kept.insert(r.first);
    int i = 0;
    for (int j = 0; j < next.size();) {
        if (kept.contains(next.at(j).first)) {
            if (_rows.at(i).first != next.at(j).first)
                break; // not the order the queue keeps: rebuilt whole below
            if (_rows.at(i).second != next.at(j).second) {
                // The same key got a new transfer (a second one with that key).
                _rows[i].second = next.at(j).second;
                Q_EMIT dataChanged(index(i), index(i));
            }
            ++i;
            ++j;
            continue;
        }
        int last = j;
        while (last + 1 < next.size() && !kept.contains(next.at(last + 1).first))
            ++last;
        beginInsertRows({}, i, i + last - j);
        for (int k = j; k <= last; ++k)
            _rows.insert(i + k - j, next.at(k));
        endInsertRows();
        i += last - j + 1;
        j = last + 1;
    }
    if (_rows != next) {
        beginResetModel();
        _rows = next;
        endResetModel();
    }
    _sectionRows = {};
    for (const Row &r : std::as_const(_rows))
        ++_sectionRows[size_t(r.second->type())];
    reindexFrom(0);
    if (int(_rows.size()) != before)
        Q_EMIT countChanged();
}

void TransfersModel::reindexFrom(int row)
{
    if (row == 0)
        _rowOf.clear();
    for (int i = row; i < _rows.size(); ++i)
        _rowOf.insert(_rows.at(i).first, i);
}

void TransfersModel::add(const QString &key)
{
    const FileTransferPtr t = _queue ? _queue->transfer(key) : nullptr;
    if (!t || _rowOf.contains(key))
        return rebuild();
    int at = 0;
    for (size_t section = 0; section <= size_t(t->type()); ++section)
        at += _sectionRows[section];
    beginInsertRows({}, at, at);
    _rows.insert(at, {key, t});
    ++_sectionRows[size_t(t->type())];
    reindexFrom(at);
    endInsertRows();
    Q_EMIT countChanged();
}

void TransfersModel::refresh(const QString &key)
{
    const auto it = _rowOf.constFind(key);
    if (it != _rowOf.cend())
        Q_EMIT dataChanged(index(*it), index(*it));
}

void TransfersModel::refreshAll()
{
    if (!_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_rows.size()) - 1));
}
