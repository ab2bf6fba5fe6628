#pragma once
// Registers the lazily made drive and transfer objects with the registry.
#include <functional>

class Notifier;

/// Registers FileEntriesApi, DownloadManager, UploadManager and TransferQueue.
void registerTransferObjects();

/// How the queue finds the notifications service (looked up on each use, so the
/// service may be registered after the queue is made). By default the registry's Notifier.
void setTransferNotifierResolver(std::function<Notifier *()> resolver);
