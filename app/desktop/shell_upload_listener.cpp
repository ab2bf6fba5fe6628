/*
 * Turns paths arriving over the shell channel into uploads. `_receive` adds them to `_pending` and
 * `_schedule` starts the single-shot timer, which leads to `_uploadPending`. That step keeps the
 * paths while there is no screen or no user; otherwise it takes the whole list, queues the files
 * and opens the transfers screen. Changes in the sign-in state start the timer again for paths
 * still waiting.
 */
#include "desktop/shell_upload_listener.h"

#include "auth/auth_state.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/screen_services.h"
#include "desktop/desktop_log.h"
#include "desktop/shell_channel.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_screen.h"

#include <QFileInfo>
#include <QSet>

ShellUploadListener::ShellUploadListener(ShellChannel *channel, AuthState *auth, Navigator *navigator,
                                         SnackBarPresenter *snackBars, std::function<TransferQueue *()> queue,
                                         QObject *parent)
    : QObject(parent)
    , _channel(channel)
    , _authState(auth)
    , _navigator(navigator)
    , _snackBars(snackBars)
    , _queue(std::move(queue))
{
    _timer.setSingleShot(true);
    _timer.setInterval(batchDelayMs);
    connect(&_timer, &QTimer::timeout, this, &ShellUploadListener::_uploadPending);
    // Paths that wait for a sign-in go out as soon as a user signs in.
    if (_authState) {
        connect(_authState, &AuthState::userChanged, this, &ShellUploadListener::_schedule);
        connect(_authState, &AuthState::loadingChanged, this, &ShellUploadListener::_schedule);
    }
    if (!_channel)
        return;
    // Installed before the waiting paths are fetched, so later calls already reach `_receive`.
    // Methods other than "uploadFiles" are ignored but still answered with success.
    _channel->setAppHandler([this](const QString &method, const QVariant &arguments) {
        if (method == QLatin1String("uploadFiles"))
            _receive(arguments);
        return ShellCallResult::success();
    });
    // Without a program handler the answer is notImplemented, and the listener simply starts with
    // nothing pending.
    const ShellCallResult pending = _channel->callProgram(QStringLiteral("takePendingUploads"));
    if (pending.status == ShellCallResult::Status::success)
        _receive(pending.value);
}

ShellUploadListener::~ShellUploadListener()
{
    // The handler captures `this`, so it must be gone before the object is. The channel has to
    // outlive the listener for this call.
    if (_channel)
        _channel->setAppHandler(nullptr);
}

void ShellUploadListener::_receive(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return;
    const QVariantList items = value.toList();
    if (items.isEmpty())
        return;
    for (const QVariant &item : items) {
        // Entries of another type are skipped without rejecting the rest of the list.
        if (item.typeId() == QMetaType::QString)
            _pending.append(item.toString());
    }
    _schedule();
}

void ShellUploadListener::_schedule()
{
    // With 600 ms of quiet time, paths arriving at 0 and 400 ms go out together at 1000 ms. With
    // nothing pending, a sign-in signal starts no timer.
    if (!_pending.isEmpty())
        _timer.start(); // restarts a running wait
}

void ShellUploadListener::_uploadPending()
{
    if (_pending.isEmpty())
        return;
    // Messages and the transfers screen need a screen to appear on, so the paths stay and the
    // check repeats after another delay.
    if (!_navigator || _navigator->stack().isEmpty()) {
        _schedule();
        return;
    }
    // The paths are kept, but the timer is not restarted here, or the message would come back
    // every 600 ms. A sign-in signal or new paths start it again.
    if (!_authState || !_authState->hasUser()) {
        if (_snackBars)
            _snackBars->presentSnackBar(trans(QStringLiteral("برای آپلود فایلها ابتدا وارد حساب کاربری شوید.")));
        return;
    }
    QStringList paths;
    QSet<QString> seen;
    // Drops repeated paths and keeps the order of first arrival; a path counts as repeated only
    // when its text is identical.
    for (const QString &p : std::as_const(_pending)) {
        if (!seen.contains(p)) {
            seen.insert(p);
            paths.append(p);
        }
    }
    // Emptied before any outside call, so paths received during one of them form a new batch
    // instead of being lost.
    _pending.clear();

    TransferQueue *queue = _queue ? _queue() : nullptr;
    int queued = 0;
    for (const QString &path : std::as_const(paths)) {
        // QFileInfo follows links: a link to a file counts, one to a folder does not.
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || !queue)
            continue;
        queue->addUpload(FileUpload(info.absoluteFilePath(), std::nullopt));
        ++queued;
    }
    qCDebug(lcDesktop).noquote() << "shell uploads:" << queued << "of" << paths.size() << "paths queued";
    // Past this check `queue` cannot be null, since a file is counted only when there is a queue
    // to take it.
    if (queued == 0) {
        if (_snackBars)
            _snackBars->presentSnackBar(trans(QStringLiteral("فایلی برای آپلود پیدا نشد.")));
        return;
    }
    Q_EMIT batchQueued(queued);
    TransfersScreen::open(_navigator, queue);
}
