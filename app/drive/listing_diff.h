#pragma once
// The removals and inserts that turn one listing into another, keeping the rows
// that stay where they are, so that a view moves no row it need not move.
#include "drive/drive_entries_model.h"

#include <QList>

namespace listing_diff {

/// Lists with more than this many pairs of rows are simply reset.
inline constexpr qsizetype maxComparedPairs = 250000;

/// The changes that turn `from` into `to`: one removal of every row not kept
/// (rows as they were before), then one insert per run of new ids, left to right,
/// each at its final row. The rows kept are a longest common subsequence. Equal
/// lists give no change; lists too long to compare give one reset.
QList<DriveEntriesModel::Change> changesBetween(const QList<qint64> &from, const QList<qint64> &to);

/// `ids` after the changes (a reset gives `resetTo`): what a view ends up showing.
QList<qint64> applied(QList<qint64> ids, const QList<DriveEntriesModel::Change> &changes,
                      const QList<qint64> &resetTo);

} // namespace listing_diff
