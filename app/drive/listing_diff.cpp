#include "drive/listing_diff.h"

#include <algorithm>
#include <vector>

namespace listing_diff {

using Change = DriveEntriesModel::Change;

QList<Change> changesBetween(const QList<qint64> &from, const QList<qint64> &to)
{
    const qsizetype n = from.size();
    const qsizetype m = to.size();
    if (from == to)
        return {};
    // The table of common subsequence lengths is n × m; two first pages are small.
    if (n * m > maxComparedPairs)
        return {Change{Change::reset, 0, {}, {}}};
    std::vector<int> lcs(size_t((n + 1) * (m + 1)), 0);
    auto at = [&](qsizetype i, qsizetype j) -> int & { return lcs[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = from.at(i) == to.at(j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    QList<int> removedRows;
    QList<bool> keptInTarget(m, false);
    for (qsizetype i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && from.at(i) == to.at(j)) {
            keptInTarget[j] = true;
            ++i;
            ++j;
        } else if (j >= m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            removedRows.append(int(i++));
        } else {
            ++j;
        }
    }
    QList<Change> changes;
    if (!removedRows.isEmpty())
        changes.append(Change{Change::remove, 0, {}, removedRows});
    for (qsizetype j = 0; j < m;) {
        if (keptInTarget.at(j)) {
            ++j;
            continue;
        }
        const qsizetype first = j;
        QList<qint64> run;
        while (j < m && !keptInTarget.at(j))
            run.append(to.at(j++));
        changes.append(Change{Change::insert, int(first), run, {}});
    }
    return changes;
}

QList<qint64> applied(QList<qint64> ids, const QList<Change> &changes, const QList<qint64> &resetTo)
{
    for (const Change &c : changes) {
        switch (c.kind) {
        case Change::reset:
            ids = resetTo;
            break;
        case Change::insert:
            for (qsizetype k = 0; k < c.ids.size(); ++k)
                ids.insert(c.position + k, c.ids.at(k));
            break;
        case Change::remove:
            for (qsizetype k = c.rows.size() - 1; k >= 0; --k)
                ids.removeAt(c.rows.at(k));
            break;
        case Change::replace:
            for (qsizetype k = 0; k < c.ids.size(); ++k)
                ids[c.position + k] = c.ids.at(k);
            break;
        }
    }
    return ids;
}

} // namespace listing_diff
