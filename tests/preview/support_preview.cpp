/*
 * Builds the offline store and then the preview state on the started backend, and takes them down
 * in reverse.
 */
#include "preview/support_preview.h"

#include "core/dialogs.h"
#include "support/await.h"
#include "support/support_signin.h"
#include "transfers/file_upload.h"

#include <QDir>
#include <QFile>
#include <QTest>

PreviewRig::PreviewRig() = default;

PreviewRig::~PreviewRig()
{
    // The state was given a raw pointer to the offline store, so it goes first.
    state.reset();
    offline.reset();
}

bool PreviewRig::start()
{
    if (!startBackend())
        return false;
    offline = std::make_unique<OfflinedEntries>(api.get(), queue.get());
    state = std::make_unique<FilePreviewState>(offline.get(), &storage, api.get(), LoadingDialog::instance(),
                                               &snackBars, &desktop);
    // False when signing in left no access token.
    return client->accessToken().has_value();
}

bool PreviewRig::keepOffline(const FileEntryPtr &entry)
{
    awaitTask(offline->offline({entry}));
    return waitUntil([&] { return offline->isFullyDownloaded(*entry); });
}

