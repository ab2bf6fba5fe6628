/*
 * Streams a file to disk, or the start of a text into memory, in coroutines that wait for the
 * network reply to finish. A download writes to a ".partial" neighbour and takes the final name
 * only once status, error and byte count are right. Progress goes out through a PreviewDownload,
 * and its cancel signal comes back as an abort of the reply. Running replies are kept in a set, so
 * abortAll can end them and let their tasks finish before the network manager goes.
 */
#include "preview/preview_download.h"

#include "core/localization.h"
#include "core/text_helpers.h"
#include "preview/preview_log.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

PreviewDownload::PreviewDownload(QString entryName, QString entryType, QString extension, qint64 total, QObject *parent)
    : QObject(parent)
    , _entryName(std::move(entryName))
    , _entryType(std::move(entryType))
    , _extension(std::move(extension))
    , _total(total)
{
}

int PreviewDownload::percentage() const
{
    if (_total <= 0)
        return 0;
    // Rounds down, so 999 of 1000 bytes is 99 and 100 appears only when everything has arrived.
    return static_cast<int>(std::min<qint64>(_received, _total) * 100 / _total);
}

QString PreviewDownload::progressText() const
{
    return trans(QStringLiteral(":current of :total (:percentage%) loaded"),
                 {{QStringLiteral("current"), isolate(sizeText(_received))},
                  {QStringLiteral("total"), isolate(sizeText(_total))},
                  {QStringLiteral("percentage"), QString::number(percentage())}});
}

void PreviewDownload::report(qint64 received)
{
    if (_closed || received == _received)
        return;
    _received = received;
    Q_EMIT receivedChanged();
}

void PreviewDownload::cancel()
{
    if (_closed || _cancelled)
        return;
    // Set before the signal: the abort it triggers resumes download() at once, which reads this
    // flag to tell a cancel from a failure.
    _cancelled = true;
    Q_EMIT cancelRequested();
}

void PreviewDownload::close()
{
    if (_closed)
        return;
    _closed = true;
    Q_EMIT closedChanged();
}

PreviewDownloader::PreviewDownloader()
{
    _network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    _network.setTransferTimeout(stallTimeoutMs);
}

PreviewDownloader::~PreviewDownloader()
{
    // The network manager deletes its replies without finishing them, which would
    // leave the tasks waiting on them suspended for good.
    abortAll();
}

void PreviewDownloader::abortAll()
{
    // Starts from the set afresh each round, because abort() resumes a task that changes the set
    // and would invalidate an iterator. Removing the reply first makes sure the loop advances.
    while (!_running.isEmpty()) {
        QNetworkReply *reply = *_running.constBegin();
        _running.remove(reply);
        reply->abort();
    }
}

QCoro::Task<PreviewDownloader::Outcome> PreviewDownloader::download(QUrl url, QString path, qint64 expectedSize,
                                                                    PreviewDownload *channel)
{
    QPointer<PreviewDownload> progress(channel);
    const QString partial = path + QStringLiteral(".partial");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcPreview) << "cannot write the preview copy:" << file.errorString();
        co_return Outcome::failed;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(stallTimeoutMs);
    // The coroutine resumes from within the reply's own finish signal, so the reply must be
    // deleted later and not on the spot.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(_network.get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    reply->setReadBufferSize(readBufferBytes);

    bool diskFailed = false;
    bool tooLong = false;
    qint64 written = 0;
    QNetworkReply *r = reply.get();
    // Borrows locals of this frame; they stay alive during the transfer because the coroutine is
    // suspended until the reply finishes.
    QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
        const QByteArray chunk = r->readAll();
        if (written + chunk.size() > expectedSize) {
            // More than the entry's size: not this file, and no reason to fill the disk.
            tooLong = true;
            r->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            diskFailed = true;
            r->abort();
            return;
        }
        written += chunk.size();
        if (progress)
            progress->report(written);
    });
    if (progress)
        QObject::connect(progress, &PreviewDownload::cancelRequested, r, [r] { r->abort(); });
    // A cancel from before the connection above sends no further signal, so the flag is checked
    // once here.
    if (progress && progress->isCancelled())
        r->abort();

    // Awaited directly (not through a queued signal), so abortAll() resumes the task at once.
    _running.insert(r);
    co_await r;
    _running.remove(r);
    // What arrived with the finish signal.
    if (!tooLong && !diskFailed && r->bytesAvailable() > 0) {
        const QByteArray rest = r->readAll();
        if (written + rest.size() > expectedSize)
            tooLong = true;
        else if (file.write(rest) != rest.size())
            diskFailed = true;
        else
            written += rest.size();
    }
    // Writes are buffered, so a full disk may show only at this flush; it has to count before the
    // file gets its final name.
    const bool flushed = file.flush();
    file.close();

    const bool cancelled = progress && progress->isCancelled();
    // Without an HTTP response this reads as 0 and fails the range check below.
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Outcome outcome = Outcome::completed;
    // Cancelling and excess length both abort the reply, which leaves an error on it; tested after
    // that error, they would be reported as failed. A good response with 999 of 1000 bytes ends as
    // wrongSize.
    if (cancelled)
        outcome = Outcome::cancelled;
    else if (tooLong)
        outcome = Outcome::wrongSize;
    else if (diskFailed || !flushed || r->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        outcome = Outcome::failed;
    else if (written != expectedSize)
        outcome = Outcome::wrongSize;

    if (outcome == Outcome::completed) {
        // QFile::rename does not overwrite, so an outdated copy must go first.
        QFile::remove(path);
        if (!QFile::rename(partial, path)) {
            qCWarning(lcPreview) << "cannot keep the preview copy";
            outcome = Outcome::failed;
        }
    }
    if (outcome != Outcome::completed)
        QFile::remove(partial);
    if (outcome == Outcome::failed && !diskFailed)
        qCInfo(lcPreview) << "preview download failed, HTTP status" << status << r->error();
    co_return outcome;
}

// Returns at most maxBytes + 1 bytes; the extra one tells the caller that the text goes on.
QCoro::Task<std::optional<QByteArray>> PreviewDownloader::fetchHead(QUrl url, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(stallTimeoutMs);
    request.setRawHeader("Content-type", "text/plain");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(_network.get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *r = reply.get();
    r->setReadBufferSize(readBufferBytes);
    QByteArray body;
    bool enough = false;
    QObject::connect(r, &QNetworkReply::readyRead, r, [&, r] {
        // Asks only for what is still wanted: with a limit of 262144 and 262000 bytes held, that
        // is 145.
        body += r->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes) {
            enough = true;
            r->abort();
        }
    });
    // Awaited directly (not through a queued signal), so abortAll() resumes the task at once.
    _running.insert(r);
    co_await r;
    _running.remove(r);
    if (!enough && r->isOpen())
        body += r->read(maxBytes + 1 - body.size());
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Comes before the error check, since the abort after enough bytes leaves an error on the
    // reply.
    if (enough || body.size() > maxBytes)
        co_return body;
    if (r->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        qCInfo(lcPreview) << "preview text request failed, HTTP status" << status << r->error();
        co_return std::nullopt;
    }
    co_return body;
}
