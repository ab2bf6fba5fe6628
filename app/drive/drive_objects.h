#pragma once
// Registers the lazily made drive objects with the registry.
#include <QString>
#include <optional>

/// Registers SpaceUsageState, EntryCache, OfflinedEntries and DriveState.
/// `storedUserRecord` is the text of the stored sign-in record, read at start-up;
/// the entry cache falls back to it when no user is signed in when it is made.
void registerDriveObjects(std::optional<QString> storedUserRecord);
