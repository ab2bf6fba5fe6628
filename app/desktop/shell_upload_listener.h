#pragma once
// The app's end of the shell channel: collects the paths handed to the program,
// waits for a quiet moment and a signed-in user, then hands them to the queue's
// intake for the drive's root (files uploaded, folders recreated, the rest skipped
// and said) and opens the transfers screen once per batch.
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class AuthState;
class Navigator;
class ShellChannel;
class SnackBarPresenter;
class TransferQueue;

class ShellUploadListener : public QObject
{
    Q_OBJECT
public:
    /// Quiet time after the last path before a batch is queued.
    static constexpr int batchDelayMs = 600;
    /// A batch this long is queued at once, without waiting for quiet: a stream of
    /// hand-offs never piles up more than this.
    static constexpr qsizetype maxBatch = 10000;

    /// `queue` is asked for the transfer queue only when a batch is queued, so the
    /// queue is not made before anything is handed over.
    ShellUploadListener(ShellChannel *channel, AuthState *auth, Navigator *navigator, SnackBarPresenter *snackBars,
                        std::function<TransferQueue *()> queue, QObject *parent = nullptr);
    ~ShellUploadListener() override;

    [[nodiscard]] QStringList pendingPaths() const { return _pending; }

Q_SIGNALS:
    /// A batch went to the queue: the number of files queued (tests and the log follow it).
    void batchQueued(int count);

private:
    void _receive(const QVariant &value);
    void _schedule();
    void _uploadPending();
    QCoro::Task<> _queueBatch(TransferQueue *queue, QStringList paths);

    ShellChannel *_channel;
    AuthState *_authState;
    Navigator *_navigator;
    SnackBarPresenter *_snackBars;
    std::function<TransferQueue *()> _queue;
    QStringList _pending;
    QTimer _timer;
};
