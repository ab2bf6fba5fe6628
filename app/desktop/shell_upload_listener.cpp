/*
 * Collects file paths handed over by the shell and passes them to the transfer queue in batches.
 * Paths gather in `_pending`, and each arrival restarts a single-shot timer, so files sent one by
 * one end up in one batch. When it fires, the batch goes out only if there is a screen, a
 * signed-in user and a queue; until then the paths stay in `_pending`. After queuing, the
 * transfers screen is opened.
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

#include <QPointer>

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
    // The handler captures `this`, which is why the destructor takes it off the channel.
    _channel->setAppHandler([this](const QString &method, const QVariant &arguments) {
        if (method == QLatin1String("uploadFiles"))
            _receive(arguments);
        return ShellCallResult::success();
    });
    // Fetches paths the program already held before this object existed; later ones come through
    // the handler set above.
    const ShellCallResult pending = _channel->callProgram(QStringLiteral("takePendingUploads"));
    if (pending.status == ShellCallResult::Status::success)
        _receive(pending.value);
}

ShellUploadListener::~ShellUploadListener()
{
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
        if (item.typeId() == QMetaType::QString)
            _pending.append(item.toString());
    }
    _schedule();
}

void ShellUploadListener::_schedule()
{
    if (_pending.isEmpty())
        return;
    // A full batch skips the wait, but still goes through the event loop. Without a user it could
    // not be sent, so it keeps the normal delay.
    if (_pending.size() >= maxBatch && _authState && _authState->hasUser())
        _timer.start(0);
    else
        _timer.start(batchDelayMs); // restarts a running wait
}

void ShellUploadListener::_uploadPending()
{
    if (_pending.isEmpty())
        return;
    if (!_navigator || _navigator->stack().isEmpty()) {
        // No screen is up yet, so the paths are kept and tried again later.
        _schedule();
        return;
    }
    // No retry is timed here; the paths wait for the AuthState signals or for the next arrival to
    // start the timer.
    if (!_authState || !_authState->hasUser()) {
        if (_snackBars)
            _snackBars->presentSnackBar(trans(QStringLiteral("برای آپلود فایلها ابتدا وارد حساب کاربری شوید.")));
        return;
    }
    TransferQueue *queue = _queue ? _queue() : nullptr;
    if (!queue)
        return;
    // `_pending` is emptied before the coroutine starts, so paths that arrive while it is
    // suspended form a new batch and none is sent twice.
    _queueBatch(queue, std::exchange(_pending, {}));
}

QCoro::Task<> ShellUploadListener::_queueBatch(TransferQueue *queue, QStringList paths)
{
    // The one intake: repeats removed, files queued, folders recreated at the root with
    // what they hold, anything else skipped and said (the queue says it).
    QPointer<ShellUploadListener> self(this);
    // Counted now because `paths` is moved away in the next statement.
    const qsizetype handed = paths.size();
    const uploadintake::Plan plan = co_await queue->addUploads(std::move(paths), std::nullopt);
    // The listener may have been destroyed during the wait; past this point members are used.
    if (!self)
        co_return;
    const int queued = int(plan.files.size());
    qCDebug(lcDesktop).noquote() << QStringLiteral("shell uploads: %1 files and %2 folders queued of %3 paths")
                                        .arg(queued)
                                        .arg(plan.folders)
                                        .arg(handed);
    // When everything was skipped, neither the signal nor the screen follows. With only folders
    // queued both do, and the signal carries 0 because it counts files.
    if (queued == 0 && plan.folders == 0)
        co_return;
    Q_EMIT batchQueued(queued);
    TransfersScreen::open(_navigator, queue);
}
