/*
 * Downloads runs of file blocks over HTTP on a thread of its own and writes them into the cached
 * file as they arrive. start() queues a job to that thread, where run() sends one range request
 * for it; each finished block is announced through blockReady, and what did not arrive through
 * failed. The network manager and the replies belong to the fetch thread, so they are created,
 * aborted and deleted there.
 */
#include "mount/range_fetcher.h"

#include "mount/mount_log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <cerrno>

RangeFetcher::RangeFetcher(int timeoutMs)
    : _timeoutMs(timeoutMs)
{
    _thread.setObjectName(QStringLiteral("mount-fetch"));
    moveToThread(&_thread);
    _thread.start();
    // The manager must be created on the thread that uses it. Blocking until that is done means
    // _nam is set before the first job can be queued.
    QMetaObject::invokeMethod(this, [this] { _nam = new QNetworkAccessManager(this); }, Qt::BlockingQueuedConnection);
}

RangeFetcher::~RangeFetcher()
{
    stop();
}

// Must be called from another thread, as the blocking call would deadlock on the fetch thread
// itself. _stopping is set first so that jobs already queued ahead of the abort fail in run()
// instead of sending requests. A second call returns at once.
void RangeFetcher::stop()
{
    if (!_thread.isRunning())
        return;
    _stopping = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Aborting finishes each reply, which reports its blocks as failed.
            for (QNetworkReply *r : findChildren<QNetworkReply *>())
                r->abort();
            delete _nam;
            _nam = nullptr;
        },
        Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
}

void RangeFetcher::start(Job job)
{
    if (_stopping) {
        if (failed)
            failed(job.file, job.firstBlock, job.lastBlock, EIO);
        return;
    }
    QMetaObject::invokeMethod(this, [this, job = std::move(job)] { run(job); }, Qt::QueuedConnection);
}

namespace {

/// One running fetch: the response body is written block by block as it arrives.
struct Progress
{
    RangeFetcher::Job job;
    qint64 nextBlock = 0; ///< the block the buffer fills
    qint64 bodyStart = -1; ///< file offset of the body's first byte
    qint64 skip = 0; ///< body bytes before nextBlock (an answer without the range)
    QByteArray buffer;
};

// Anything not listed gives EIO, including status 0, when no answer came at all.
int errnoOf(int status, QNetworkReply::NetworkError error)
{
    if (status == 403 || status == 401)
        return EACCES;
    if (status == 404 || status == 410)
        return ENOENT;
    Q_UNUSED(error);
    return EIO;
}

} // namespace

void RangeFetcher::run(Job job)
{
    if (!_nam || _stopping) {
        if (failed)
            failed(job.file, job.firstBlock, job.lastBlock, EIO);
        return;
    }
    const qint64 from = job.firstBlock * BlockCache::blockSize;
    // The end of a range is inclusive, hence the -1. If blocks were 100 bytes, blocks 2 to 3 of a
    // 350-byte file would ask for 200-349.
    const qint64 to = std::min(job.file->size(), (job.lastBlock + 1) * BlockCache::blockSize) - 1;
    QNetworkRequest request(job.url);
    request.setRawHeader("Range", QByteArray("bytes=") + QByteArray::number(from) + '-' + QByteArray::number(to));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(_timeoutMs);
    ++_requests;
    QNetworkReply *reply = _nam->get(request);
    // As a child of this object the reply is found by stop() and is not deleted along with _nam.
    reply->setParent(this);
    // Bounds the memory a fast server can fill; reading from the network pauses until drain()
    // takes bytes out.
    reply->setReadBufferSize(4 * BlockCache::blockSize);
    auto p = std::make_shared<Progress>();
    p->job = std::move(job);
    p->nextBlock = p->job.firstBlock;

    auto drain = [this, p, reply]() {
        if (p->bodyStart < 0) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200 && status != 206)
                return;
            // A whole answer (the range ignored) starts at the file's first byte.
            p->bodyStart = status == 206 ? p->nextBlock * BlockCache::blockSize : 0;
            // With 100-byte blocks and a first block of 2, a 200 answer skips 200 bytes and a 206
            // answer none.
            p->skip = p->nextBlock * BlockCache::blockSize - p->bodyStart;
        }
        const CachedFilePtr &f = p->job.file;
        while (reply->bytesAvailable() > 0 && p->nextBlock <= p->job.lastBlock) {
            if (p->skip > 0) {
                p->skip -= reply->skip(p->skip);
                continue;
            }
            const qint64 blockStart = p->nextBlock * BlockCache::blockSize;
            // The file's last block may be shorter. Reading no more than the block still lacks
            // keeps bytes of the next one out of the buffer.
            const qint64 want = std::min(BlockCache::blockSize, f->size() - blockStart);
            const QByteArray chunk = reply->read(want - p->buffer.size());
            if (chunk.isEmpty())
                break;
            p->buffer.append(chunk);
            if (p->buffer.size() < want)
                continue;
            const qint64 block = p->nextBlock++;
            const bool written = f->hasBlock(block) || f->writeBlock(block, p->buffer.constData(), want);
            p->buffer.clear();
            if (!written) {
                reply->abort();
                return;
            }
            if (blockReady)
                blockReady(f, block);
        }
        if (p->nextBlock > p->job.lastBlock && reply->isRunning())
            reply->abort(); // everything asked for is here
    };
    connect(reply, &QNetworkReply::readyRead, this, drain);
    // Drains once more for bytes that came with the end. If blocks 2 to 5 were asked for and only
    // 2 and 3 were completed, 4 to 5 are reported as failed and a partly filled buffer is dropped.
    // Once the last block is in, an abort reports nothing.
    connect(reply, &QNetworkReply::finished, this, [this, p, reply, drain]() {
        drain();
        reply->deleteLater();
        if (p->nextBlock <= p->job.lastBlock && failed) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            failed(p->job.file, p->nextBlock, p->job.lastBlock, errnoOf(status, reply->error()));
        }
    });
}
