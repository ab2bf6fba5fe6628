#pragma once
// A rig for the preview tests: the real client, entries API, queue, offline store
// and preview state against the local backend, over storage folders of the
// test's own, with the app's real loading overlay and a recording snack bar.
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/screen_services.h"
#include "drive/offlined_entries.h"
#include "entries/file_entries_api.h"
#include "preview/file_preview_state.h"
#include "support/backend_rig.h"
#include "support/fake_desktop_opener.h"
#include "support/sample_pdf.h"
#include "support/test_server.h"
#include "support/wait_until.h"
#include "transfers/download_manager.h"
#include "transfers/transfer_queue.h"
#include "transfers/upload_manager.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class RecordingSnackBars : public SnackBarPresenter
{
public:
    QStringList shown;
    void presentSnackBar(const QString &message) override { shown.append(message); }
};

struct PreviewRig : BackendRig
{
    PreviewRig();
    ~PreviewRig();
    /// Starts the server, signs in and makes the queue, offline store and state.
    bool start();
    /// Offlines the entry through the store and waits for its complete copy.
    bool keepOffline(const FileEntryPtr &entry);

    RecordingSnackBars snackBars;
    FakeDesktopOpener desktop;
    std::unique_ptr<OfflinedEntries> offline;
    std::unique_ptr<FilePreviewState> state;
};

