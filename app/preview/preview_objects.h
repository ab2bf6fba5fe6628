#pragma once
// The preview area's routes, registered at start-up.
class Navigator;

/// The file preview page.
void registerPreviewRoutes(Navigator &navigator);
