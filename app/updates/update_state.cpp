/*
 * Keeps the update status current and tells the user about it. check awaits _loadManifest, which
 * answers from the QSettings cache or through _fetchManifest; _resolveStatus then weighs the
 * release against the running version, and changed() informs the screens. init has to run first,
 * because an empty running version always resolves to up to date. _checking admits one check at a
 * time, and a check by hand waits for checkEnded. Coroutines that use members after a wait take a
 * Lifetime watch beforehand and stop when it reports the object gone.
 */
#include "updates/update_state.h"

#include "core/console.h"
#include "core/navigator.h"
#include "core/notifier.h"
#include "core/screen_services.h"
#include "updates/updates_log.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDateTime>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>

Q_LOGGING_CATEGORY(lcUpdates, "abrinak.updates")

const QString UpdateState::manifestKey = QStringLiteral("update.manifest");
// Milliseconds since the epoch, written together with the manifest text; the age of the cache is
// counted from it.
const QString UpdateState::fetchedAtKey = QStringLiteral("update.manifestFetchedAt");
const QString UpdateState::skippedKey = QStringLiteral("update.skippedVersion");
// Kept apart from the skipped version: a version that was announced may still be prompted for.
const QString UpdateState::notifiedKey = QStringLiteral("update.notifiedVersion");

UpdateState::UpdateState(Services services, Options options, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _options(std::move(options))
{
    if (!_options.opener)
        _options.opener = createDesktopUpdateOpener();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(&_timer, &QTimer::timeout, this, [this] { check(true); });
}

UpdateState::~UpdateState()
{
    _timer.stop();
    // Requests still running are ended now, while every member is whole: their
    // waiters resume here, see the checker gone and stop. Left to the network
    // manager's own destruction they would resume amid freed members.
    _lifetime.end();
    const auto replies = _nam.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
    // A check by hand waiting for a running one resumes, sees the checker going and stops.
    Q_EMIT checkEnded();
}

qint64 UpdateState::now() const
{
    return _options.now ? _options.now() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<UpdateState *> UpdateState::init()
{
    _currentVersion = _options.currentVersion;
    const QString skipped = QSettings().value(skippedKey).toString();
    // An empty stored value means nothing was skipped; kept as none, it never takes part in the
    // comparison in shouldPrompt.
    _skippedVersion = skipped.isEmpty() ? std::nullopt : std::optional<QString>(skipped);
    co_return this;
}

const PlatformRelease *UpdateState::release() const
{
    // Points into _manifest, which check() replaces, so the pointer must not be kept across a
    // co_await.
    return _manifest ? _manifest->release(_options.platform) : nullptr;
}

UpdateSettings UpdateState::settings() const
{
    // Before the first manifest the defaults apply, among them the 60 minute period.
    return _manifest ? _manifest->settings : UpdateSettings{};
}

QString UpdateState::latestVersion() const
{
    const PlatformRelease *r = release();
    return r ? r->latestVersion : QString();
}

bool UpdateState::updateAvailable() const
{
    return _status == UpdateStatus::optional || _status == UpdateStatus::required;
}

bool UpdateState::shouldPrompt() const
{
    // A required update prompts even if the same version was skipped earlier.
    if (_status == UpdateStatus::required)
        return true;
    // A skip holds for one version: with 1.2 skipped, 1.3 prompts again. The texts are compared as
    // they are, so 1.2 and 1.2.0 count as different here.
    if (_status == UpdateStatus::optional)
        return !_skippedVersion || latestVersion() != *_skippedVersion;
    return false;
}

bool UpdateState::canSkip() const
{
    return _status != UpdateStatus::required && settings().allowSkip;
}

bool UpdateState::directDownload() const
{
    const PlatformRelease *r = release();
    return r && r->isDirect();
}

qint64 UpdateState::fileSize() const
{
    const PlatformRelease *r = release();
    return r && r->isDirect() && r->fileSize && *r->fileSize >= 0 ? *r->fileSize : -1;
}

QStringList UpdateState::releaseNotes() const
{
    const PlatformRelease *r = release();
    return r && settings().showReleaseNotes ? r->releaseNotes : QStringList();
}

QCoro::Task<QByteArray> UpdateState::_fetchManifest()
{
    QNetworkRequest request{QUrl(_options.manifestUrl)};
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(_options.requestTimeoutMs);
    QNetworkReply *reply = _nam.get(request);
    // The manifest comes from outside: its size is bounded as it arrives.
    auto body = std::make_shared<QByteArray>();
    // Shared with the readyRead handler, so both values live as long as either the handler or this
    // coroutine needs them.
    auto tooLarge = std::make_shared<bool>(false);
    // Limits what Qt buffers unread, so the size check below sees the data in small portions.
    reply->setReadBufferSize(64 * 1024);
    // A whole-answer time limit too: a peer that drips bytes never trips the pause limit.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(_options.requestTimeoutMs);
    connect(reply, &QIODevice::readyRead, reply, [reply, body, tooLarge] {
        // More data may arrive between setting the flag and the queued abort; it is ignored.
        if (*tooLarge)
            return;
        *body += reply->readAll();
        if (body->size() > UpdateManifest::maxBytes) {
            *tooLarge = true;
            // Queued, because abort() emits finished at once and would resume the coroutine from
            // inside this handler.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    co_await reply;
    // The reply lives on until the event loop deletes it, and its timer with it; stopped so that
    // it cannot abort a finished reply.
    deadline->stop();
    // Deletion waits for the event loop, so the reads below, which never suspend, still find the
    // reply whole.
    reply->deleteLater();
    // Tested before the reply's error, since the abort would otherwise be reported as a cancelled
    // request.
    if (*tooLarge)
        throw std::runtime_error("the update manifest is too large");
    // Picks up bytes that came after the last readyRead. An aborted reply is closed and cannot be
    // read.
    if (reply->isOpen())
        *body += reply->readAll();
    // Gives 0 when there was no HTTP status, which the range check below rejects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    if (status < 200 || status >= 300)
        throw std::runtime_error("the update manifest answered with status " + std::to_string(status));
    co_return *body;
}

QCoro::Task<UpdateManifest> UpdateState::_loadManifest(bool force)
{
    QSettings store;
    const QString cached = store.value(manifestKey).toString();
    const qint64 fetchedAt = store.value(fetchedAtKey, 0).toLongLong();
    if (!force && !cached.isEmpty()) {
        try {
            // Parsed before its age is judged, because the permitted age stands in the manifest
            // itself: 60 minutes make 3600000 ms.
            UpdateManifest m = UpdateManifest::parse(cached.toUtf8());
            // A fetch time in the future (a clock set back) does not make the cache eternal.
            const qint64 age = now() - fetchedAt;
            if (age >= 0 && age < qint64(m.settings.cacheDurationMinutes) * 60000)
                co_return m;
        } catch (const std::exception &e) {
            qCDebug(lcUpdates) << "cached manifest unusable:" << e.what();
        }
    }
    try {
        const QByteArray text = co_await _fetchManifest();
        // Parsed before it is stored, so a broken answer never replaces a usable cached manifest.
        UpdateManifest m = UpdateManifest::parse(text);
        QSettings out;
        out.setValue(manifestKey, QString::fromUtf8(text));
        out.setValue(fetchedAtKey, now());
        out.sync();
        co_return m;
    } catch (const std::exception &e) {
        // With no cache to fall back on the check fails. Otherwise the cached copy serves even a
        // forced check, and its fetch time stays unchanged, so it looks no fresher than it is.
        if (cached.isEmpty())
            throw;
        qCDebug(lcUpdates) << "manifest fetch failed, the cached one is used:" << e.what();
    }
    // Whatever its age; a broken cache fails the check like a failed fetch.
    co_return UpdateManifest::parse(cached.toUtf8());
}

UpdateState::UpdateStatus UpdateState::_resolveStatus() const
{
    const PlatformRelease *r = release();
    if (!_manifest || !_manifest->updateCheck || !r || !r->enabled)
        return UpdateStatus::upToDate;
    // A running version newer than the published one also counts as up to date.
    if (_currentVersion.isEmpty() || compareVersions(_currentVersion, r->latestVersion) >= 0)
        return UpdateStatus::upToDate;
    // With 1.4.0 running and 1.5.0 published, a minimum of 1.4.2 makes the update required and a
    // minimum of 1.4.0 leaves it optional. The force switch makes it required for every older
    // version.
    if (r->forceUpdate || (r->minVersion && compareVersions(_currentVersion, *r->minVersion) < 0))
        return UpdateStatus::required;
    return UpdateStatus::optional;
}

QCoro::Task<UpdateState::UpdateStatus> UpdateState::check(bool automatic, bool force)
{
    // Does not wait for the running check: the caller gets the status known so far, which is
    // unknown during the first one.
    if (_checking)
        co_return _status;
    const Lifetime::Watch alive = _lifetime.watch();
    _checking = true;
    _lastCheckFailed = false;
    Q_EMIT changed();
    try {
        UpdateManifest m = co_await _loadManifest(force);
        if (!alive)
            co_return UpdateStatus::unknown;
        // Taken before the manifest is replaced, to notice a change of version; the install notice
        // belongs to the earlier release.
        const QString latestBefore = latestVersion();
        _manifest = std::move(m);
        _status = _resolveStatus();
        if (latestVersion() != latestBefore)
            _installNotice.clear();
        // With check_on_start off an automatic check still updates the status, but announces only
        // a required update.
        if (shouldPrompt() && !(automatic && !settings().checkOnStart && _status != UpdateStatus::required))
            _notifyAvailable();
    } catch (const std::exception &e) {
        if (!alive)
            co_return UpdateStatus::unknown;
        // Status and manifest stay as the last successful check left them; only this flag tells
        // that they were not renewed.
        _lastCheckFailed = true;
        logUpdateCheckFailed(QString::fromUtf8(e.what()));
    }
    // Cleared before the signals, since a waiter resumed by checkEnded tests it and may start its
    // own check.
    _checking = false;
    Q_EMIT changed();
    Q_EMIT checkEnded();
    co_return _status;
}

QCoro::Task<> UpdateState::startAutoCheck()
{
    const Lifetime::Watch alive = _lifetime.watch();
    co_await check(true);
    if (!alive)
        co_return;
    // Started after the first check because the period comes from the manifest. The largest, 35000
    // minutes, is 2100000000 ms and still fits an int.
    _timer.start(settings().cacheDurationMinutes * 60000);
}

static Json updatePayload()
{
    return Json{{"notifId", "U01"}};
}

void UpdateState::_notifyAvailable()
{
    const QString latest = latestVersion();
    QSettings store;
    // One notification per version, remembered across restarts.
    if (store.value(notifiedKey).toString() == latest)
        return;
    if (_services.notifier) {
        const QString title = _status == UpdateStatus::required ? QStringLiteral("بهروزرسانی ضروری ابرینک")
                                                                : QStringLiteral("نسخه جدید ابرینک منتشر شد");
        const QString body = QStringLiteral("نسخه ") + latest
            + QStringLiteral(" آماده نصب است. برای مشاهده تغییرات و بهروزرسانی ضربه بزنید.");
        _services.notifier->notify(title, updatePayload(), body, noticeId);
    }
    // Recorded even without a notifier, so the version counts as announced either way.
    store.setValue(notifiedKey, latest);
    store.sync();
}

void UpdateState::skipCurrentVersion()
{
    if (_status == UpdateStatus::required || !settings().allowSkip)
        return;
    // Stored as well, so that init finds the skip at the next start.
    _skippedVersion = latestVersion();
    QSettings store;
    store.setValue(skippedKey, *_skippedVersion);
    store.sync();
    if (_services.notifier)
        _services.notifier->cancel(noticeId);
    Q_EMIT changed();
}

void UpdateState::showUpdateDialog()
{
    if (!_services.navigator || _services.navigator->stack().isEmpty())
        return;
    // Asks updateAvailable and not shouldPrompt, so a skipped version can still be opened by hand.
    if (_dialogOpen || !updateAvailable())
        return;
    _dialogOpen = true;
    Q_EMIT dialogOpenChanged();
}

void UpdateState::dialogClosed()
{
    // A repeated call changes nothing and emits no second signal.
    if (!_dialogOpen)
        return;
    _dialogOpen = false;
    Q_EMIT dialogOpenChanged();
}

void UpdateState::onNotificationSelected()
{
    if (_downloadStatus == UpdateDownloadStatus::completed && _downloadedFile)
        openDownloadedFile();
    else
        showUpdateDialog();
}

QCoro::Task<> UpdateState::checkForUpdatesManually()
{
    // An update already known is shown at once, without another request.
    if (updateAvailable()) {
        showUpdateDialog();
        co_return;
    }
    const Lifetime::Watch alive = _lifetime.watch();
    // The navigator may be destroyed during the waits below; the guarded pointer then turns null.
    QPointer<Navigator> navigator(_services.navigator);
    const QStringList stackBefore = navigator ? navigator->stack() : QStringList();
    // A check already running (the automatic one) is waited for: answering at once
    // with its unknown outcome would read as a failed connection.
    while (_checking) {
        // A loop, because another waiter may resume first and start a new check.
        co_await qCoro(this, &UpdateState::checkEnded);
        if (!alive)
            co_return;
    }
    // The check just waited for may have found an update, which saves the forced one.
    if (updateAvailable()) {
        showUpdateDialog();
        co_return;
    }
    const UpdateStatus status = co_await check(false, true);
    if (!alive)
        co_return;
    // The page that asked is gone: nothing to say there.
    if (navigator && navigator->stack() != stackBefore)
        co_return;
    // After a failed check the status may still be an older upToDate, so the message about the
    // latest version also requires that the check succeeded; an unknown status gets the connection
    // message.
    if (status == UpdateStatus::optional || status == UpdateStatus::required)
        showUpdateDialog();
    else if (_services.snackBars && status == UpdateStatus::upToDate && !_lastCheckFailed)
        _services.snackBars->presentSnackBar(QStringLiteral("شما از آخرین نسخه برنامه استفاده میکنید."));
    else if (_services.snackBars)
        _services.snackBars->presentSnackBar(QStringLiteral("بررسی بهروزرسانی ممکن نیست. اتصال اینترنت را بررسی کنید."));
}

void UpdateState::runMainAction()
{
    _runMainAction();
}

QCoro::Task<> UpdateState::_runMainAction()
{
    const Lifetime::Watch alive = _lifetime.watch();
    co_await startUpdate();
    // alive is tested first, so no member is read once the object is gone. A required update keeps
    // its dialog open, and so does a direct download.
    if (alive && !directDownload() && _status != UpdateStatus::required)
        Q_EMIT dialogCloseRequested();
}
