#pragma once
// The progress bar of long transfers: bytes done, speed and time left, on one
// redrawn line; drawn only when the output is a terminal.
#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QTimer>
#include <coroutine>
#include <QString>
#include <chrono>

class CliProgress
{
public:
    /// `alreadyDone`: bytes on disk before this run (resumed files); the speed leaves them out.
    CliProgress(QIODevice *terminal, qint64 totalBytes, QString label, qint64 alreadyDone = 0);
    /// Redraws at most five times a second.
    void update(qint64 doneBytes, const QString &current = {});
    /// The last line, then a line break.
    void finish();

    /// "[#####-----]  50%  1.2 MB/s  0:12 left" for a width of 10.
    static QString line(qint64 done, qint64 total, double bytesPerSecond, int barWidth = 24);

private:
    void draw(qint64 done, const QString &current);
    QIODevice *_terminal;
    qint64 _total;
    qint64 _baseline;
    QString _label;
    QElapsedTimer _started;
    qint64 _lastDraw = -1000;
    qint64 _done = 0;
    bool _drawn = false;
};

/// Wakes a waiting command when a transfer it watches changes. The command
/// resumes from the event loop, never inside the transfer code that reported.
class CliWaiter : public QObject
{
    Q_OBJECT
public:
    CliWaiter();
    void poke();

    struct Awaiter
    {
        CliWaiter *waiter;
        std::chrono::milliseconds limit;
        bool await_ready() const noexcept { return waiter->_poked; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept { waiter->_poked = false; }
    };
    /// Returns at the next change (at once when one came since the last wait),
    /// or after `limit` without one.
    Awaiter next(std::chrono::milliseconds limit) { return Awaiter{this, limit}; }

private:
    void wake();
    std::coroutine_handle<> _waiting;
    QTimer _timer;
    bool _poked = false;
};
