#pragma once
// The sharing area's routes and shared objects, registered at start-up.
class Navigator;
class Registry;

/// The pages that share an entry with people and by link.
void registerSharingRoutes(Navigator &navigator);
/// Registers the address book (Contacts) and the clipboard and share facility
/// (ShareFacility) the sharing screens use.
void registerSharingObjects(Registry &registry);
