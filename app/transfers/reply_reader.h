#pragma once
// Reads download replies on a thread of its own and hands their bodies to the
// disk writer, so that a busy UI thread neither stalls a transfer nor lets its
// body pile up. The UI thread starts and stops jobs; the reader reports progress
// and the end of a job back to it through the callbacks.
#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class BodySink;
class DownloadTask;
class QNetworkAccessManager;

/// One request of a download. Set up by the UI thread, then read and written on
/// the reader's thread until it ends; the UI thread reads the results after that.
struct ReadJob
{
    QNetworkRequest request;
    BodySink *sink = nullptr;
    std::atomic_bool *waitingForDisk = nullptr; ///< the task's: reading stopped until the writer catches up
    qint64 offset = 0;                          ///< bytes of the partial file when the request was sent
    QPointer<DownloadTask> task;                ///< dereferenced on the UI thread only
    const DownloadTask *owner = nullptr;        ///< the same task, as a key on the reader's thread

    // Results, final once the job has ended.
    bool bodyChecked = false;
    bool append = false; ///< 206 answer: the body continues the partial file
    bool failedStatus = false;
    bool writeFailed = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentRange;

    // The reader's own.
    QPointer<QNetworkReply> reply;
    int permille = -1;
};
using ReadJobPtr = std::shared_ptr<ReadJob>;

class ReplyReader : public QObject
{
    Q_OBJECT
public:
    struct Callbacks
    {
        /// Called on the reader's thread; the callee posts to its own thread.
        std::function<void(ReadJobPtr, double)> progress;
        std::function<void(ReadJobPtr)> ended;
    };
    ReplyReader(Callbacks callbacks, qint64 readBufferBytes, qint64 maxPendingWriteBytes, qint64 chunkBytes);
    ~ReplyReader() override;

    // On the reader's thread (the UI thread invokes them there).
    void begin(const ReadJobPtr &job);
    /// Ends the job without a report; it is over when this returns.
    void abort(const ReadJobPtr &job);
    /// The writer caught up with `task`'s job.
    void wake(const DownloadTask *task);

private:
    void read(const ReadJobPtr &job, bool all);
    void finish(const ReadJobPtr &job);
    static void checkBody(ReadJob &job);

    Callbacks _callbacks;
    qint64 _readBufferBytes;
    qint64 _maxPendingWriteBytes;
    qint64 _chunkBytes;
    QNetworkAccessManager *_nam = nullptr;
    QHash<const DownloadTask *, ReadJobPtr> _jobs;
};
