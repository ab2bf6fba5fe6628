#pragma once
// Entries as QML hands them back: the entry JSON's variant form, whose numbers
// the engine has turned into doubles.
#include "entries/file_entry.h"

#include <QVariant>
#include <QVariantMap>
#include <optional>

/// The entry of the variant form, or none when it is not an entry.
std::optional<FileEntry> entryFromVariant(const QVariantMap &entry);
/// The entry JSON's variant form, as QML gets it.
QVariantMap entryToVariant(const FileEntry &entry);
