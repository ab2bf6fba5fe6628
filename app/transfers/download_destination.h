#pragma once
// Local paths built from names that the backend sends.
#include <QString>

/// A single file name: path separators, ".." and control characters removed, so
/// that a name from the backend cannot leave the folder it is joined with.
QString safeFileName(const QString &name);
/// `folder` + "/" + the safe form of `name`.
QString safeDestination(const QString &folder, const QString &name);
/// The download folder (resolved now) joined with the entry name's safe form.
QString downloadDestination(const QString &entryName);
