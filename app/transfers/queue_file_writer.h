#pragma once
// Writes the queue file off the UI thread: one write at a time, and at most one
// pending write, which always carries the newest text (older pending texts are
// dropped, since the newest one holds every change). Each write is atomic.
#include <QByteArray>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

class QueueFileWriter
{
public:
    /// `written` is called on the writer's thread with the number of the newest text
    /// that is on disk (or failed to be written: nothing waits on a write forever).
    explicit QueueFileWriter(QString path, std::function<void(quint64)> written = {});
    /// Waits for what was submitted.
    ~QueueFileWriter();
    QueueFileWriter(const QueueFileWriter &) = delete;
    QueueFileWriter &operator=(const QueueFileWriter &) = delete;

    /// Replaces the pending text and starts writing unless a write runs; the text's
    /// number (counting from 1) is what `written` reports.
    quint64 submit(QByteArray text);
    /// Blocks until every submitted text is written (the newest last).
    void flush();
    /// Texts written so far (for tests and benchmarks).
    [[nodiscard]] int writes() const;

private:
    void drain();

    const QString _path;
    const std::function<void(quint64)> _written;
    mutable std::mutex _mutex;
    std::condition_variable _idle;
    std::optional<QByteArray> _pending;
    quint64 _submitted = 0;
    bool _running = false;
    int _writes = 0;
    QThreadPool _pool;
};
