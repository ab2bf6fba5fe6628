#pragma once
// The drive area's routes and lazily made objects, registered at start-up.
#include <QString>
#include <optional>

class Navigator;
class Registry;

/// The drive's browsing pages: home, the root listing, recent, shared, starred, a folder.
void registerDriveListRoutes(Navigator &navigator);
/// The drive's other pages: the destination picker, search, trash and offline entries.
void registerDrivePageRoutes(Navigator &navigator);

/// Registers SpaceUsageState, EntryCache, OfflinedEntries, DriveState, the
/// destination picker state and the context actions.
/// `storedUserRecord` is the text of the stored sign-in record, read at start-up;
/// the entry cache falls back to it when no user is signed in when it is made.
void registerDriveObjects(Registry &registry, std::optional<QString> storedUserRecord);
