#include "transfers/reply_reader.h"

#include "transfers/body_sink.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>

namespace {

/// Start of "bytes START-END/SIZE", or -1.
qint64 rangeStart(const QByteArray &contentRange)
{
    static const QRegularExpression re(QStringLiteral("^bytes\\s+(\\d+)-"));
    const auto m = re.match(QString::fromLatin1(contentRange));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

/// END - START + 1 of "bytes START-END/SIZE", or -1.
qint64 rangeLength(const QByteArray &contentRange)
{
    static const QRegularExpression re(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)"));
    const auto m = re.match(QString::fromLatin1(contentRange));
    return m.hasMatch() ? m.captured(2).toLongLong() - m.captured(1).toLongLong() + 1 : -1;
}

/// The body's length as the answer gives it (its Content-Length, else its range's), or -1.
qint64 announcedLength(const QNetworkReply *reply)
{
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length >= 0)
        return length;
    return rangeLength(reply->rawHeader("Content-Range"));
}

} // namespace

ReplyReader::ReplyReader(Callbacks callbacks, qint64 readBufferBytes, qint64 maxPendingWriteBytes, qint64 chunkBytes)
    : _callbacks(std::move(callbacks))
    , _readBufferBytes(readBufferBytes)
    , _maxPendingWriteBytes(maxPendingWriteBytes)
    , _chunkBytes(chunkBytes)
{
}

ReplyReader::~ReplyReader()
{
    for (const ReadJobPtr &job : std::as_const(_jobs))
        if (QNetworkReply *reply = job->reply) {
            reply->disconnect(this);
            reply->abort();
            delete reply;
        }
}

void ReplyReader::begin(const ReadJobPtr &job)
{
    // Made here, on the reader's thread, where its replies live.
    if (!_nam)
        _nam = new QNetworkAccessManager(this);
    QNetworkReply *reply = _nam->get(job->request);
    // The reader's thread reads ahead only this far: while the disk is behind, the
    // socket waits instead of the body piling up in memory.
    reply->setReadBufferSize(_readBufferBytes);
    job->reply = reply;
    _jobs.insert(job->owner, job);
    connect(reply, &QNetworkReply::readyRead, this, [this, job] { read(job, false); });
    connect(reply, &QNetworkReply::finished, this, [this, job] { finish(job); });
}

void ReplyReader::abort(const ReadJobPtr &job)
{
    if (_jobs.value(job->owner) != job)
        return;
    _jobs.remove(job->owner);
    if (QNetworkReply *reply = job->reply) {
        job->reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ReplyReader::wake(const DownloadTask *task)
{
    if (const ReadJobPtr job = _jobs.value(task))
        read(job, false);
}

void ReplyReader::checkBody(ReadJob &job)
{
    const int status = job.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    job.bodyChecked = true;
    if (job.offset > 0 && status == 206) {
        if (rangeStart(job.reply->rawHeader("Content-Range")) != job.offset)
            job.failedStatus = true;
        else
            job.append = true;
        return;
    }
    job.failedStatus = status != 200;
}

void ReplyReader::read(const ReadJobPtr &job, bool all)
{
    QNetworkReply *reply = job->reply;
    if (!reply)
        return;
    if (!job->bodyChecked)
        checkBody(*job);
    if (job->failedStatus) {
        reply->skip(reply->bytesAvailable());
        return;
    }
    if (job->sink->failed()) {
        job->writeFailed = true;
        abort(job);
        if (_callbacks.ended)
            _callbacks.ended(job);
        return;
    }
    // Bytes wait in the reply (whose buffer is bounded) while the disk is behind;
    // the writer wakes this side when it has caught up.
    while (reply->bytesAvailable() > 0) {
        if (!all && job->sink->pending() >= _maxPendingWriteBytes) {
            *job->waitingForDisk = true;
            if (job->sink->pending() >= _maxPendingWriteBytes)
                break;
            *job->waitingForDisk = false;
        }
        QByteArray chunk = reply->read(_chunkBytes);
        if (chunk.isEmpty())
            break;
        job->sink->write(std::move(chunk));
    }
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 before = job->append ? job->offset : 0;
    if (length <= 0)
        return;
    const double p = double(before + job->sink->received()) / double(before + length);
    // Reports at a resolution of a tenth of a percent keep a fast transfer cheap.
    const int permille = int(p * 1000);
    if (permille != job->permille && _callbacks.progress) {
        job->permille = permille;
        _callbacks.progress(job, p);
    }
}

void ReplyReader::finish(const ReadJobPtr &job)
{
    QNetworkReply *reply = job->reply;
    if (!reply)
        return;
    read(job, true);
    if (!job->reply)
        return; // ended: the body could not be written
    job->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    job->error = reply->error();
    job->contentRange = reply->rawHeader("Content-Range");
    // Qt can end a reply without an error when the peer closed the connection before the
    // whole body came (it depends on when its thread sees the close): a body shorter than
    // its answer said is a dropped connection, never a finished file.
    const qint64 announced = announcedLength(reply);
    if (job->error == QNetworkReply::NoError && !job->failedStatus && announced >= 0
        && job->sink->received() != announced)
        job->error = QNetworkReply::RemoteHostClosedError;
    job->reply = nullptr;
    reply->deleteLater();
    _jobs.remove(job->owner);
    if (_callbacks.ended)
        _callbacks.ended(job);
}
