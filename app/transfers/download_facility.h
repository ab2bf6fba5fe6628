#pragma once
// Queued file downloads: at most two at once, started half a second apart, read
// on a thread of their own (ReplyReader), written to "<destination>.partial" on
// the disk thread and resumed with HTTP range requests.
#include <QElapsedTimer>
#include <QThreadPool>
#include <QHash>
#include <QThread>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

class BodySink;
class ReplyReader;
struct ReadJob;

class DownloadTask : public QObject
{
    Q_OBJECT
public:
    enum class Status { queued, downloading, completed, failed, paused, canceled };
    Q_ENUM(Status)

    [[nodiscard]] const QString &address() const { return _address; }
    /// The file that is written on success (a directory destination already resolved).
    [[nodiscard]] const QString &destination() const { return _destination; }
    [[nodiscard]] QString partialPath() const { return _destination + QStringLiteral(".partial"); }
    [[nodiscard]] Status status() const { return _status; }
    /// Fraction 0..1 of the whole file (bytes already on disk included).
    [[nodiscard]] double progress() const { return _progress; }
    /// Why the last failure happened, in a sentence for the user, when it was the local
    /// disk's doing (full, not writable); empty for a failure of the network or backend.
    [[nodiscard]] const QString &diskFailure() const { return _diskFailure; }
    /// The system's error number of that failure (ENOSPC for a full disk) and the file written, 0 if none.
    [[nodiscard]] int diskErrorNumber() const { return _diskError; }
    [[nodiscard]] const QString &diskFailurePath() const { return _diskFailurePath; }

Q_SIGNALS:
    void statusChanged();
    void progressChanged();

private:
    friend class DownloadFacility;
    DownloadTask(QString address, QString destination, QObject *parent);
    ~DownloadTask() override;
    void setStatus(Status s);
    void setProgress(double p);

    QString _address;
    QString _destination;
    Status _status = Status::queued;
    double _progress = 0;
    QString _diskFailure;
    int _diskError = 0;
    QString _diskFailurePath;

    // Running transfer.
    std::shared_ptr<ReadJob> _job; ///< the request being read, none when none runs
    std::unique_ptr<BodySink> _sink; ///< made at the first start; writes on the disk thread
    std::atomic_bool _waitingForDisk = false; ///< reading stopped until the writer catches up
    bool _toTemp = false;     ///< the body goes to "<partial>.temp"
};

class DownloadFacility : public QObject
{
    Q_OBJECT
public:
    explicit DownloadFacility(QObject *parent = nullptr);
    ~DownloadFacility() override;

    /// The app's pace: at most two at once, started half a second apart.
    static constexpr int maxRunning = 2;
    static constexpr int startIntervalMs = 500;
    /// Another pace, for a front end that fetches many small files in a row (the
    /// command line): the app's half-second spacing would hold it to two files a second.
    void setPace(int running, int intervalMs);
    /// What a reply may hold before the network thread stops reading the socket.
    static constexpr qint64 readBufferBytes = 4 << 20;
    /// What may wait for the disk writer before reading stops; read in pieces of this size.
    static constexpr qint64 maxPendingWriteBytes = 8 << 20;
    static constexpr qint64 writeChunkBytes = 1 << 20;

    /// Queues a download; nullptr when the address is empty. A destination that
    /// is an existing directory gets the address's last path segment as file name.
    DownloadTask *add(const QString &address, const QString &destination);
    [[nodiscard]] DownloadTask *task(const QString &address) const;
    /// Stops the transfer (queued, running or failed) and keeps the partial file.
    void pause(const QString &address);
    /// Queues a paused or failed task again.
    void resume(const QString &address);
    /// Stops the transfer, keeps the partial file and forgets the task.
    void cancel(const QString &address);

    [[nodiscard]] int runningCount() const;

private:
    void schedule();
    void start(DownloadTask *task);
    int _maxRunning = maxRunning;
    int _startIntervalMs = startIntervalMs;
    /// The reader ended `job` (the answer is complete, failed, or could not be written).
    void onEnded(const std::shared_ptr<ReadJob> &job);
    void stop(DownloadTask *task, DownloadTask::Status as);
    /// Ends writing (waiting for the backlog) and settles the temp file; false when
    /// a write failed.
    bool closeOut(DownloadTask *task, const ReadJob &job, bool keepBody);
    void finishFile(DownloadTask *task);
    /// `diskError`: the system's error number when writing failed, for what the user is told.
    void fail(DownloadTask *task, int diskError = 0, const QString &path = {});

    QThread _readerThread;
    ReplyReader *_reader; ///< lives on _readerThread
    /// One thread writes every download's body.
    QThreadPool _diskPool;
    QHash<QString, DownloadTask *> _tasks;
    QList<QPointer<DownloadTask>> _queue;
    QTimer _timer;
    QElapsedTimer _sinceStart;
};
