/*
 * Moves downloads from a queue through a network reader thread and a disk thread to their final
 * file names. `add()` and `resume()` only queue a task and arm the timer; `schedule()` later picks
 * it and `start()` opens the sink and posts a job to the reader. The job comes back through
 * `onEnded()`, where `closeOut()` settles the files and `finishFile()` or `fail()` sets the
 * outcome and arms the timer for the next task. Task state changes on the facility's thread,
 * except `_waitingForDisk`, which is atomic because the writer thread touches it too. A task's
 * `_job` pointer tells its current transfer from an abandoned one.
 */
#include "transfers/download_facility.h"

#include "core/localization.h"
#include "core/text_helpers.h"
#include "transfers/body_sink.h"
#include "transfers/download_destination.h"
#include "transfers/reply_reader.h"
#include "transfers/transfers_log.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cerrno>

namespace {

// Sits beside the partial file: for "a.zip" the body of a resumed request goes to
// "a.zip.partial.temp" until `closeOut()` decides what to do with it.
QString tempPath(const DownloadTask *t)
{
    return t->partialPath() + QStringLiteral(".temp");
}

/// Appends `from` to `to` in chunks; false on a file-system error.
bool appendFile(const QString &from, const QString &to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // One buffer of 1 MiB is reused, so the memory needed does not grow with the size of the
    // resumed body.
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.write(buf.constData(), n) != n)
            return false;
    }
}

/// SIZE of "bytes */SIZE" (the answer to an unsatisfiable range), or -1.
qint64 unsatisfiedSize(const QByteArray &contentRange)
{
    static const QRegularExpression re(QStringLiteral("^bytes\\s+\\*/(\\d+)"));
    const auto m = re.match(QString::fromLatin1(contentRange));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

DownloadTask::DownloadTask(QString address, QString destination, QObject *parent)
    : QObject(parent)
    , _address(std::move(address))
    , _destination(std::move(destination))
{
}

void DownloadTask::setStatus(Status s)
{
    if (_status == s)
        return;
    _status = s;
    Q_EMIT statusChanged();
}

// Stores each value but signals only when the whole number of thousandths changes: 0.5002 to
// 0.5008 stays at 500 and is silent, 0.5008 to 0.5011 goes to 501 and is reported. The stored
// value is updated on silent calls too, so small steps add up to a signal.
void DownloadTask::setProgress(double p)
{
    p = std::clamp(p, 0.0, 1.0);
    // Reports at a resolution of a tenth of a percent keep a fast transfer cheap.
    const bool visible = int(p * 1000) != int(_progress * 1000) || (p == 1.0) != (_progress == 1.0);
    _progress = p;
    if (visible)
        Q_EMIT progressChanged();
}

// Defined here because the header only forward-declares `BodySink`, and destroying the
// `unique_ptr` to it needs the complete type.
DownloadTask::~DownloadTask() = default;

DownloadFacility::DownloadFacility(QObject *parent)
    : QObject(parent)
{
    // A single thread keeps the writes of all downloads one after another, and every sink made in
    // `start()` shares this pool.
    _diskPool.setMaxThreadCount(1);
    // Restarting a single-shot timer replaces its earlier deadline, so several `start(0)` calls in
    // one turn of the event loop lead to one `schedule()`.
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &DownloadFacility::schedule);
    // The reader reports on its own thread; the reports are handled on this one.
    ReplyReader::Callbacks callbacks;
    callbacks.progress = [this](ReadJobPtr job, double p) {
        // The check against `_job` runs on the facility's thread when the report is delivered, not
        // when it is sent: a pause or resume in between has changed `_job`, and the stale progress
        // is dropped.
        QMetaObject::invokeMethod(this, [job, p] {
            if (DownloadTask *t = job->task; t && t->_job == job)
                t->setProgress(p);
        }, Qt::QueuedConnection);
    };
    callbacks.ended = [this](ReadJobPtr job) {
        QMetaObject::invokeMethod(this, [this, job] { onEnded(job); }, Qt::QueuedConnection);
    };
    _reader = new ReplyReader(std::move(callbacks), readBufferBytes, maxPendingWriteBytes, writeChunkBytes);
    _readerThread.setObjectName(QStringLiteral("download reader"));
    _reader->moveToThread(&_readerThread);
    _readerThread.start();
}

// The order matters. Running transfers are stopped while the reader's event loop still runs, since
// `stop()` blocks on a call into it; the reader is then deleted on the thread it lives on, and
// only after that is the thread told to quit and waited for.
DownloadFacility::~DownloadFacility()
{
    for (DownloadTask *t : std::as_const(_tasks))
        if (t->_status == DownloadTask::Status::downloading)
            stop(t, DownloadTask::Status::paused);
    ReplyReader *reader = _reader;
    QMetaObject::invokeMethod(reader, [reader] { delete reader; }, Qt::BlockingQueuedConnection);
    _readerThread.quit();
    _readerThread.wait();
}

// Tasks are keyed by address: a second call with a known address returns the existing task in
// whatever status it has and ignores the new destination.
DownloadTask *DownloadFacility::add(const QString &address, const QString &destination)
{
    if (address.isEmpty())
        return nullptr;
    if (DownloadTask *existing = _tasks.value(address))
        return existing;
    QString dest = destination;
    // The name comes from the URL's path alone, so a query string does not get into it:
    // "/files/a.pdf?x=1" gives "a.pdf". A path that ends in "/" has an empty last segment and
    // falls back to "download".
    if (QFileInfo(dest).isDir())
        dest = QDir(dest).filePath(safeFileName(QUrl(address).path().section(QLatin1Char('/'), -1)));
    auto *t = new DownloadTask(address, dest, this);
    _tasks.insert(address, t);
    _queue.append(t);
    // Never started inside add(): the caller attaches its watch first.
    _timer.start(0);
    return t;
}

DownloadTask *DownloadFacility::task(const QString &address) const
{
    return _tasks.value(address);
}

int DownloadFacility::runningCount() const
{
    int n = 0;
    for (const DownloadTask *t : _tasks)
        n += t->_status == DownloadTask::Status::downloading;
    return n;
}

void DownloadFacility::setPace(int running, int intervalMs)
{
    // At least one slot is kept, because with a limit of zero the loop in `schedule()` would never
    // start anything.
    _maxRunning = qMax(1, running);
    _startIntervalMs = qMax(0, intervalMs);
    schedule();
}

// Starts queued tasks until the slots are full or the spacing is not over. With 500 ms spacing and
// the last start 200 ms ago, the timer is set to 300 ms and the loop left. When the slots are full
// no timer is needed, as the end of a transfer arms it. Before the first start `_sinceStart` is
// invalid and counts as a full interval.
void DownloadFacility::schedule()
{
    while (!_queue.isEmpty() && runningCount() < _maxRunning) {
        const qint64 since = _sinceStart.isValid() ? _sinceStart.elapsed() : _startIntervalMs;
        if (since < _startIntervalMs) {
            _timer.start(int(_startIntervalMs - since));
            return;
        }
        // The queue holds `QPointer`s, so a task deleted meanwhile reads as null and is skipped,
        // as is one that is no longer queued.
        QPointer<DownloadTask> t = _queue.takeFirst();
        if (t && t->_status == DownloadTask::Status::queued)
            start(t);
    }
}

void DownloadFacility::start(DownloadTask *t)
{
    // This exit comes before `_sinceStart.restart()`, so a file already present uses up neither a
    // slot nor the half-second spacing.
    if (QFileInfo(t->_destination).isFile()) {
        // Already there: complete without any transfer.
        t->setProgress(1);
        t->setStatus(DownloadTask::Status::completed);
        _timer.start(0);
        return;
    }
    QDir().mkpath(QFileInfo(t->_destination).absolutePath());
    const QFileInfo partial(t->partialPath());
    auto job = std::make_shared<ReadJob>();
    // Opening a sink truncates its file, so bytes from an earlier run must not be opened directly.
    // With an offset the new body goes to the temp file, and the partial file stays intact until
    // the kind of answer is known.
    job->offset = partial.isFile() ? partial.size() : 0;
    t->_toTemp = job->offset > 0;
    if (!t->_sink) {
        // The sink is made once and reused by later starts. `exchange(false)` lets only one
        // written chunk claim a pending wait, so the reader is woken once for each time it
        // stopped.
        t->_sink = std::make_unique<BodySink>(&_diskPool, [this, t] {
            // On the writer thread: wake the reading side if it waits for the disk.
            if (t->_waitingForDisk.exchange(false)) {
                ReplyReader *reader = _reader;
                QMetaObject::invokeMethod(reader, [reader, t] { reader->wake(t); }, Qt::QueuedConnection);
            }
        });
    }
    t->_waitingForDisk = false;
    if (!t->_sink->open(t->_toTemp ? tempPath(t) : t->partialPath())) {
        qCWarning(lcTransfers) << "cannot write" << t->_sink->fileName() << t->_sink->errorString();
        fail(t, t->_sink->errorNumber() ? t->_sink->errorNumber() : EIO, t->_sink->fileName());
        return;
    }

    QNetworkRequest request{QUrl(t->_address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The body must arrive as the bytes of the file: with a compressed answer the
    // partial file would hold decoded bytes while Range and Content-Length count
    // encoded ones, and a resume would splice two encodings together.
    request.setRawHeader("Accept-Encoding", "identity");
    // Offsets count from zero, so with 600 bytes on disk the first one missing is number 600 and
    // the header reads "bytes=600-".
    if (job->offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(job->offset) + '-');
    job->request = request;
    job->sink = t->_sink.get();
    job->waitingForDisk = &t->_waitingForDisk;
    job->task = t;
    job->owner = t;
    // Set before the job is posted, so that every report about it finds the task already pointing
    // at it.
    t->_job = job;
    ReplyReader *reader = _reader;
    QMetaObject::invokeMethod(reader, [reader, job] { reader->begin(job); }, Qt::QueuedConnection);
    _sinceStart.restart();
    t->setProgress(t->_progress);
    t->setStatus(DownloadTask::Status::downloading);
}

// Decides the outcome in order: a failed write, then a range the server cannot satisfy because
// nothing is left, then any other failure, then success. The failure paths go through `closeOut()`
// as well, so the bytes that did arrive are kept for a later resume.
void DownloadFacility::onEnded(const ReadJobPtr &job)
{
    DownloadTask *t = job->task;
    if (!t || t->_job != job)
        return; // stopped meanwhile
    t->_job.reset();
    if (job->writeFailed) {
        qCWarning(lcTransfers) << "write failed:" << t->_sink->errorString();
        const int error = t->_sink->errorNumber();
        const QString file = t->_sink->fileName();
        closeOut(t, *job, true);
        fail(t, error ? error : EIO, file);
        return;
    }
    const bool ok = job->error == QNetworkReply::NoError && !job->failedStatus;
    if (job->offset > 0 && job->status == 416 && unsatisfiedSize(job->contentRange) == job->offset) {
        // The partial file already holds the whole file.
        t->_sink->close();
        QFile::remove(tempPath(t));
        t->_toTemp = false;
        finishFile(t);
        return;
    }
    const int writeError = t->_sink->errorNumber();
    const QString file = t->_sink->fileName();
    const bool written = closeOut(t, *job, true);
    if (!ok || !written) {
        qCInfo(lcTransfers) << "download failed:" << job->status << job->error << "written:" << written;
        if (!written)
            fail(t, writeError ? writeError : EIO, file);
        else
            fail(t);
        return;
    }
    finishFile(t);
}

bool DownloadFacility::closeOut(DownloadTask *t, const ReadJob &job, bool keepBody)
{
    // Waits for the chunks still on their way to the disk.
    const bool written = t->_sink->close();
    // Without a temp file the body went straight into the partial file and there is nothing to
    // merge.
    if (!t->_toTemp)
        return written;
    const QString temp = tempPath(t);
    const bool usable = keepBody && job.bodyChecked && !job.failedStatus;
    // A continuation is added to the end: 600 old bytes and 400 new ones make 1000. A body with a
    // failed status is never merged, so an error page cannot end up inside the download.
    if (usable && job.append) {
        if (!appendFile(temp, t->partialPath()))
            qCWarning(lcTransfers) << "cannot append to" << t->partialPath();
    } else if (usable && QFileInfo(temp).size() > QFileInfo(t->partialPath()).size()) {
        // A full answer (200) that got further than the old partial file replaces it.
        QFile::remove(t->partialPath());
        // `QFile::rename` does not overwrite an existing file, hence the removal just before it.
        QFile::rename(temp, t->partialPath());
    }
    QFile::remove(temp);
    t->_toTemp = false;
    return written;
}

void DownloadFacility::finishFile(DownloadTask *t)
{
    // Must come first, since the rename refuses an existing target. The partial file has to be
    // closed by then, which both callers see to.
    QFile::remove(t->_destination);
    if (!QFile::rename(t->partialPath(), t->_destination)) {
        qCWarning(lcTransfers) << "cannot move the partial file to" << t->_destination;
        fail(t, EACCES, t->_destination);
        return;
    }
    t->setProgress(1);
    t->setStatus(DownloadTask::Status::completed);
    _timer.start(0);
}

/// What the user is told of a local write failure: a full disk and where, above all.
static QString diskFailureText(int error, const QString &path)
{
    const QString folder = isolate(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    const Replacements where{{QStringLiteral("folder"), folder}};
    // An exhausted quota is told as a full disk and a read-only file system as missing permission.
    // The rest, including the EIO used when no error number is known, gets the general sentence.
    if (error == ENOSPC || error == EDQUOT)
        return trans(QStringLiteral("دیسک پر است: جایی برای ذخیره فایل در :folder نمانده است."), where);
    if (error == EACCES || error == EPERM || error == EROFS)
        return trans(QStringLiteral("اجازه نوشتن در :folder وجود ندارد."), where);
    return trans(QStringLiteral("ذخیره فایل در :folder ممکن نشد."), where);
}

// The disk fields are set before the status, because `setStatus()` emits at once and a listener
// may read them. Without arguments it clears them, so a network failure does not show the disk
// message of an earlier attempt.
void DownloadFacility::fail(DownloadTask *t, int diskError, const QString &path)
{
    t->_diskFailure = diskError ? diskFailureText(diskError, path) : QString();
    t->_diskError = diskError;
    t->_diskFailurePath = path;
    t->setStatus(DownloadTask::Status::failed);
    _timer.start(0);
}

// Works for a task in any status: without a job only the queue entry and the status change. Moving
// `_job` out leaves it null, so reports of this transfer still waiting in the event queue are
// ignored. The calling thread blocks until the reader has handled the abort and the backlog is
// written.
void DownloadFacility::stop(DownloadTask *t, DownloadTask::Status as)
{
    _queue.removeAll(t);
    if (const ReadJobPtr job = std::move(t->_job)) {
        // Over on the reader's thread before the file is settled here.
        ReplyReader *reader = _reader;
        QMetaObject::invokeMethod(reader, [reader, job] { reader->abort(job); }, Qt::BlockingQueuedConnection);
        closeOut(t, *job, true);
    }
    t->setStatus(as);
    _timer.start(0);
}

void DownloadFacility::pause(const QString &address)
{
    DownloadTask *t = task(address);
    if (!t)
        return;
    switch (t->_status) {
    case DownloadTask::Status::queued:
    case DownloadTask::Status::downloading:
    case DownloadTask::Status::failed:
        stop(t, DownloadTask::Status::paused);
        break;
    default:
        break;
    }
}

// Only queues the task; `start()` later takes the offset from the size of the partial file on
// disk.
void DownloadFacility::resume(const QString &address)
{
    DownloadTask *t = task(address);
    if (!t)
        return;
    if (t->_status == DownloadTask::Status::paused || t->_status == DownloadTask::Status::failed) {
        t->setStatus(DownloadTask::Status::queued);
        _queue.append(t);
        _timer.start(0);
    }
}

// Taken out of the table first, so the same address can be added again as a new task, even by a
// listener of the status change. Deletion is deferred because such a listener may still be using
// the task.
void DownloadFacility::cancel(const QString &address)
{
    DownloadTask *t = _tasks.take(address);
    if (!t)
        return;
    if (t->_status != DownloadTask::Status::completed)
        stop(t, DownloadTask::Status::canceled);
    t->deleteLater();
}
