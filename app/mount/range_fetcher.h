#pragma once
// Fetches parts of files into the block cache with range requests, on a thread of
// its own so that neither the file system's threads nor the UI thread wait on it.
#include "mount/block_cache.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

class RangeFetcher : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        CachedFilePtr file;
        /// Carries the access token: never logged.
        QUrl url;
        qint64 firstBlock = 0;
        qint64 lastBlock = 0;
    };
    /// Called on the fetch thread after a block is in the cache.
    std::function<void(const CachedFilePtr &, qint64 block)> blockReady;
    /// Called on the fetch thread when a job ends before all its blocks came;
    /// `error` is a positive errno.
    std::function<void(const CachedFilePtr &, qint64 firstBlock, qint64 lastBlock, int error)> failed;

    /// Starts its thread; `timeoutMs` is the longest wait for data before a fetch fails.
    explicit RangeFetcher(int timeoutMs);
    ~RangeFetcher() override;

    /// From any thread.
    void start(Job job);
    /// Ends the running fetches (each fails with EIO) and the thread.
    void stop();
    [[nodiscard]] qint64 requestsSent() const { return _requests; }

private:
    void run(Job job);

    QThread _thread;
    QNetworkAccessManager *_nam = nullptr;
    int _timeoutMs;
    std::atomic<qint64> _requests{0};
    std::atomic<bool> _stopping{false};
};
