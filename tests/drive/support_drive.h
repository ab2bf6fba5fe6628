#pragma once
// A rig for the drive tests: the real client, entries API, managers, queue, entry
// cache, offline store and drive state against the local backend, over storage
// folders of the test's own.
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"
#include "entries/file_entries_api.h"
#include "drive/offlined_entries.h"
#include "support/backend_rig.h"
#include "support/test_server.h"
#include "support/wait_until.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

struct DriveRig : BackendRig
{
    DriveRig();
    ~DriveRig();
    /// Starts the server, signs in and makes the queue and entry cache.
    bool start();
    /// The offline store over the rig's permanent folder (made on first call).
    OfflinedEntries *offline();
    /// A drive state; its constructor starts loading the root.
    DriveState *makeDriveState();

    /// The listing query of the entries API, as a list of entries.
    QList<FileEntryPtr> list(Json query);
    FileEntryPtr createFolder(const QString &name, std::optional<qint64> parent = std::nullopt);

    std::unique_ptr<EntryCache> cache;
    std::unique_ptr<OfflinedEntries> offlinedEntries;
    std::unique_ptr<DriveState> drive;
};

/// Waits until the drive state is not loading.
bool waitLoaded(DriveState *drive, int timeoutMs = 20000);
/// An entry JSON with the required keys, for rows made by hand.
Json entryJson(qint64 id, const QString &name, const QString &type = QStringLiteral("text"),
               std::optional<qint64> parentId = std::nullopt);
