#pragma once
// The sharing area's routes, registered at start-up.
class Navigator;

/// The pages that share an entry with people and by link.
void registerSharingRoutes(Navigator &navigator);
