#pragma once
// The transfers area's route and lazily made objects, registered at start-up.
class Navigator;
class Registry;

/// The transfers page.
void registerTransferRoutes(Navigator &navigator);
/// Registers DownloadManager, UploadManager and TransferQueue.
void registerTransferObjects(Registry &registry);
