#pragma once
// The settings area's routes, registered at start-up.
class Navigator;

/// The settings page.
void registerSettingsRoutes(Navigator &navigator);
