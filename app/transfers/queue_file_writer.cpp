/*
 * Saves successive versions of one text on a single background thread. A submit replaces the
 * pending text and starts a drain only if none runs; the drain loops until nothing is pending. The
 * mutex guards the pending text, the counters and the running flag they share.
 */
#include "transfers/queue_file_writer.h"

#include "core/local_storage.h"
#include "transfers/transfers_log.h"

#include <QFileInfo>

QueueFileWriter::QueueFileWriter(QString path, std::function<void(quint64)> written)
    : _path(std::move(path))
    , _written(std::move(written))
{
    _pool.setMaxThreadCount(1);
}

QueueFileWriter::~QueueFileWriter()
{
    // flush() returns once the drain is idle; waitForDone() then lets the worker leave drain()
    // before the members go.
    flush();
    _pool.waitForDone();
}

quint64 QueueFileWriter::submit(QByteArray text)
{
    std::lock_guard lock(_mutex);
    _pending = std::move(text);
    const quint64 number = ++_submitted;
    if (_running)
        return number; // the running drain picks it up
    _running = true;
    _pool.start([this] { drain(); });
    return number;
}

void QueueFileWriter::drain()
{
    const QFileInfo target(_path);
    const LocalStorageAdapter folder(target.absolutePath());
    for (;;) {
        QByteArray text;
        quint64 number = 0;
        {
            std::lock_guard lock(_mutex);
            // Checked and cleared under one lock, so a concurrent submit is either seen here or
            // starts a new drain.
            if (!_pending) {
                _running = false;
                _idle.notify_all();
                return;
            }
            text = std::move(*_pending);
            _pending.reset();
            // If 2 and 3 arrive while 1 is written, the next pass writes and reports 3.
            number = _submitted;
        }
        try {
            // Through a temporary file and a rename: a kill leaves the old or the new queue.
            folder.putBytes(target.fileName(), text);
        } catch (const std::exception &e) {
            qCWarning(lcTransfers) << "queue not saved:" << e.what();
        }
        {
            std::lock_guard lock(_mutex);
            ++_writes;
        }
        // Called without the lock, so the callback may submit again.
        if (_written)
            _written(number);
    }
}

void QueueFileWriter::flush()
{
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return !_running && !_pending; });
}

int QueueFileWriter::writes() const
{
    std::lock_guard lock(_mutex);
    return _writes;
}
