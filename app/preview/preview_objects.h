#pragma once
// The preview area's route and lazily made object, registered at start-up.
class Navigator;
class Registry;

/// The file preview page.
void registerPreviewRoutes(Navigator &navigator);
/// Registers FilePreviewState, and opens the preview of a single shared entry
/// when its share notification is clicked.
void registerPreviewObjects(Registry &registry);
