#pragma once
// Writes a download's body to its file on a worker thread, so that a slow disk
// (or the kernel throttling a fast writer) never holds up the UI thread. The UI
// thread hands over chunks; what is handed over and not yet written is bounded by
// the caller, which stops reading the reply while `pending()` is at its limit.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class BodySink
{
public:
    /// `pool` runs the writes (one thread, shared by the sinks of one facility).
    /// `drained` is called on the worker thread each time a chunk has been written.
    BodySink(QThreadPool *pool, std::function<void()> drained);
    ~BodySink();
    BodySink(const BodySink &) = delete;
    BodySink &operator=(const BodySink &) = delete;

    /// Creates or truncates the file; false with `errorString()` on failure.
    bool open(const QString &path);
    void write(QByteArray chunk);
    /// Bytes handed over and not written yet.
    [[nodiscard]] qint64 pending() const;
    /// Bytes handed over so far (written or not).
    [[nodiscard]] qint64 received() const;
    /// A write failed; later chunks are dropped.
    [[nodiscard]] bool failed() const;
    /// Waits until every chunk is written, then closes the file; false when a write failed.
    bool close();
    [[nodiscard]] QString fileName() const { return _file.fileName(); }
    [[nodiscard]] QString errorString() const;
    /// The system's error number of the failed open or write (ENOSPC for a full disk), 0 if none.
    [[nodiscard]] int errorNumber() const;

private:
    void drain();

    QThreadPool *_pool;
    std::function<void()> _drained;
    QFile _file;
    mutable std::mutex _mutex;
    std::condition_variable _idle;
    std::deque<QByteArray> _chunks;
    qint64 _pending = 0;
    qint64 _received = 0;
    bool _running = false;
    bool _failed = false;
    QString _error;
    int _errno = 0;
};
