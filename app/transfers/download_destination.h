#pragma once
// Local paths built from names that the backend sends.
#include <QString>

/// A single file name: path separators, "..", control characters and direction
/// controls removed, so that a name from the backend cannot leave the folder it is
/// joined with nor disguise its type; `fallback` when nothing is left. The one
/// place that turns outside names into local file names.
QString safeFileName(const QString &name, const QString &fallback = QStringLiteral("download"));
/// `folder` + "/" + the safe form of `name`.
QString safeDestination(const QString &folder, const QString &name);
/// The download folder (resolved now) joined with the entry name's safe form.
QString downloadDestination(const QString &entryName);
