#pragma once
// The transfers area's route and lazily made objects, registered at start-up.
#include <functional>

class Navigator;
class Notifier;
class Registry;

/// The transfers page.
void registerTransferRoutes(Navigator &navigator);
/// Registers DownloadManager, UploadManager and TransferQueue.
void registerTransferObjects(Registry &registry);

/// How the queue finds the notifications service (looked up on each use, so the
/// service may be registered after the queue is made). By default the registry's Notifier.
void setTransferNotifierResolver(std::function<Notifier *()> resolver);
