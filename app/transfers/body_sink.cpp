/*
 * Writes a body to a file on a pool thread, in the order its chunks arrive. write queues a chunk
 * and starts a drain if none runs, so at most one drain touches the file at a time. The mutex
 * guards the queue, counters and error state but is not held during disk writes.
 */
#include "transfers/body_sink.h"

#include <cerrno>

BodySink::BodySink(QThreadPool *pool, std::function<void()> drained)
    : _pool(pool)
    , _drained(std::move(drained))
{
}

BodySink::~BodySink()
{
    // The drain uses this object, so destruction has to wait for it.
    close();
}

bool BodySink::open(const QString &path)
{
    close();
    std::lock_guard lock(_mutex);
    _chunks.clear();
    _pending = 0;
    _received = 0;
    _failed = false;
    _error.clear();
    _errno = 0;
    _file.setFileName(path);
    // Unbuffered: the chunks are large already, and a failed write shows at once.
    errno = 0;
    if (_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    // Saved before another call can overwrite errno.
    _errno = errno;
    _error = _file.errorString();
    return false;
}

void BodySink::write(QByteArray chunk)
{
    std::lock_guard lock(_mutex);
    // Counted even after a failure, when the chunk itself is dropped.
    _received += chunk.size();
    if (_failed)
        return;
    _pending += chunk.size();
    _chunks.push_back(std::move(chunk));
    if (_running)
        return;
    _running = true;
    _pool->start([this] { drain(); });
}

void BodySink::drain()
{
    for (;;) {
        QByteArray chunk;
        {
            std::lock_guard lock(_mutex);
            // Clearing _running under the same lock as the empty check means a concurrent write
            // either is seen here or starts a new drain.
            if (_chunks.empty() || _failed) {
                _running = false;
                _idle.notify_all();
                return;
            }
            chunk = std::move(_chunks.front());
            _chunks.pop_front();
        }
        // The file is touched by this thread only while a drain runs; open and
        // close wait for it to end.
        errno = 0;
        const bool ok = _file.write(chunk) == chunk.size();
        const int error = errno;
        {
            std::lock_guard lock(_mutex);
            _pending -= chunk.size();
            if (!ok) {
                _failed = true;
                _error = _file.errorString();
                _errno = error;
                _chunks.clear();
                _pending = 0;
            }
        }
        // Called without the lock, so the callback can call pending().
        if (_drained)
            _drained();
    }
}

qint64 BodySink::pending() const
{
    std::lock_guard lock(_mutex);
    return _pending;
}

qint64 BodySink::received() const
{
    std::lock_guard lock(_mutex);
    return _received;
}

bool BodySink::failed() const
{
    std::lock_guard lock(_mutex);
    return _failed;
}

int BodySink::errorNumber() const
{
    std::lock_guard lock(_mutex);
    return _errno;
}

QString BodySink::errorString() const
{
    std::lock_guard lock(_mutex);
    return _error;
}

bool BodySink::close()
{
    std::unique_lock lock(_mutex);
    // Chunks already queued are written first, unless a write fails. Calling this from the drained
    // callback would wait forever, as _running is still true there.
    _idle.wait(lock, [this] { return !_running; });
    if (_file.isOpen())
        _file.close();
    return !_failed;
}
