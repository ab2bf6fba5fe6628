#pragma once
// The sign-in area's routes, registered at start-up.
class Navigator;

/// The sign-in pages.
void registerAuthRoutes(Navigator &navigator);
