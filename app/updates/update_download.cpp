// The installer's download, its digest check and its start.
#include "updates/update_state.h"

#include "core/notifier.h"
#include "core/screen_services.h"
#include "updates/updates_log.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSaveFile>
#include <QtConcurrent>

#include <cmath>

namespace {
/// A download failure with the message the user sees.
struct UpdateDownloadFailure : std::runtime_error
{
    explicit UpdateDownloadFailure(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

Json updatePayload()
{
    return Json{{"notifId", "U01"}};
}

/// Only web addresses are opened or fetched: a manifest must not name local files
/// or other schemes.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty();
}

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}
} // namespace

const QString UpdateState::uncheckedInstallerMessage = QStringLiteral("فایل نصب قابل بررسی نیست؛ صفحه دانلود در مرورگر باز شد.");

QString UpdateState::downloadFolder() const
{
    if (!_options.downloadFolder.isEmpty())
        return _options.downloadFolder;
    return QDir(QDir::tempPath()).filePath(QStringLiteral("abrinak-updates"));
}

bool UpdateState::openAddress(const QString &address)
{
    const QUrl url(address);
    if (!isWebAddress(url)) {
        qCDebug(lcUpdates) << "release address is not a web address; not opened";
        return false;
    }
    return _options.opener->openUrl(url);
}

QCoro::Task<> UpdateState::startUpdate()
{
    const PlatformRelease *r = release();
    if (!r || r->downloadUrl.isEmpty())
        co_return;
    if (_services.notifier)
        _services.notifier->cancel(noticeId);
    if (!r->isDirect()) {
        openAddress(r->downloadUrl);
        co_return;
    }
    if (_downloadStatus == UpdateDownloadStatus::completed && _downloadedFile) {
        openDownloadedFile();
        co_return;
    }
    if (!r->validDigest()) {
        // Nothing the app cannot check is downloaded and run: the browser fetches the
        // installer instead and the user decides what to do with it.
        if (_downloadStatus == UpdateDownloadStatus::downloading || _downloadStatus == UpdateDownloadStatus::verifying)
            co_return;
        if (openAddress(r->downloadUrl)) {
            _downloadStatus = UpdateDownloadStatus::idle;
            _downloadError.reset();
            _installNotice = uncheckedInstallerMessage;
            if (!_dialogOpen && _services.snackBars)
                _services.snackBars->presentSnackBar(_installNotice);
        } else {
            _installNotice.clear();
            _downloadStatus = UpdateDownloadStatus::failed;
            _downloadError = QStringLiteral("دانلود بهروزرسانی با خطا مواجه شد.");
        }
        Q_EMIT changed();
        co_return;
    }
    co_await _download(*r);
}

void UpdateState::_onProgress(const PlatformRelease &release, qint64 received, qint64 total)
{
    if (total < 1)
        total = release.fileSize.value_or(0);
    if (total <= 0)
        return;
    _downloadProgress = std::clamp(double(received) / double(total), 0.0, 1.0);
    const int percent = static_cast<int>(std::floor(_downloadProgress * 100));
    if (percent == _lastPercent)
        return;
    _lastPercent = percent;
    Q_EMIT changed();
    if (percent % 25 == 0 && _services.notifier)
        _services.notifier->notify(QStringLiteral("در حال دانلود نسخه ") + release.latestVersion, updatePayload(),
                                   QString::number(percent) + QLatin1Char('%'), downloadNoticeId);
}

QCoro::Task<> UpdateState::_receive(const PlatformRelease &release, const QString &target)
{
    const QUrl url(release.downloadUrl);
    if (!isWebAddress(url))
        throw std::runtime_error("the installer address is not a web address");
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("the installer file cannot be written");

    QNetworkRequest request(url);
    // A pause this long without data ends the download.
    request.setTransferTimeout(_options.requestTimeoutMs);
    QNetworkReply *reply = _nam.get(request);
    // Bytes go to disk as they arrive through a small buffer, so memory stays flat
    // whatever the installer's size.
    reply->setReadBufferSize(256 * 1024);
    const qint64 limit = release.fileSize && *release.fileSize > 0 ? *release.fileSize : maxInstallerBytes;
    struct Flow
    {
        qint64 written = 0;
        bool writeFailed = false;
        bool tooLarge = false;
    };
    auto flow = std::make_shared<Flow>();
    QSaveFile *saving = &file;
    auto drain = [reply, saving, flow, limit] {
        while (reply->bytesAvailable() > 0 && !flow->writeFailed && !flow->tooLarge) {
            const QByteArray chunk = reply->read(256 * 1024);
            flow->written += chunk.size();
            if (flow->written > limit) {
                flow->tooLarge = true;
            } else if (saving->write(chunk) != chunk.size()) {
                flow->writeFailed = true;
            }
        }
        if (flow->writeFailed || flow->tooLarge)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    connect(reply, &QIODevice::readyRead, reply, drain);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, release](qint64 received, qint64 total) {
        _onProgress(release, received, total);
    });
    co_await reply;
    if (reply->isOpen())
        drain();
    reply->disconnect();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (flow->tooLarge)
        throw std::runtime_error("the installer is larger than announced");
    if (flow->writeFailed)
        throw std::runtime_error("the installer file cannot be written");
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    if (status < 200 || status >= 300)
        throw std::runtime_error("the installer answered with status " + std::to_string(status));
    if (!file.commit())
        throw std::runtime_error("the installer file cannot be saved");
}

QCoro::Task<> UpdateState::_download(PlatformRelease release)
{
    if (_downloadStatus == UpdateDownloadStatus::downloading || _downloadStatus == UpdateDownloadStatus::verifying)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    _downloadStatus = UpdateDownloadStatus::downloading;
    _downloadProgress = 0;
    _lastPercent = -1;
    _downloadError.reset();
    _downloadedFile.reset();
    _installNotice.clear();
    Q_EMIT changed();

    const QString folder = downloadFolder();
    const QString target = QDir(folder).filePath(installerFileName(release));
    try {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("the updates folder cannot be created");
        co_await _receive(release, target);
        if (!alive)
            co_return;
        // startUpdate downloads only releases with a digest; a file that cannot be checked is not kept.
        const std::optional<QString> digest = release.validDigest();
        _downloadStatus = UpdateDownloadStatus::verifying;
        Q_EMIT changed();
        QString actual;
        if (digest) {
            // Hashed beside the UI thread: an installer is tens of megabytes.
            actual = co_await QtConcurrent::run(sha256Of, target);
            if (!alive)
                co_return;
        }
        if (!digest || actual != *digest) {
            QFile::remove(target);
            throw UpdateDownloadFailure(QStringLiteral("فایل دانلود شده معتبر نیست."));
        }
        _downloadedFile = target;
        _downloadStatus = UpdateDownloadStatus::completed;
        if (_services.notifier)
            _services.notifier->notify(QStringLiteral("دانلود نسخه ") + release.latestVersion + QStringLiteral(" کامل شد"),
                                       updatePayload(), QStringLiteral("برای نصب بهروزرسانی ضربه بزنید."),
                                       downloadNoticeId);
        Q_EMIT changed();
        openDownloadedFile();
    } catch (const UpdateDownloadFailure &e) {
        if (!alive)
            co_return;
        _downloadError = QString::fromStdString(e.what());
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        qCInfo(lcUpdates) << "installer download failed:" << e.what();
        _downloadError = QStringLiteral("دانلود بهروزرسانی با خطا مواجه شد.");
    }
    if (_downloadError) {
        _downloadStatus = UpdateDownloadStatus::failed;
        if (_services.notifier)
            _services.notifier->cancel(downloadNoticeId);
        Q_EMIT changed();
    }
}

void UpdateState::openDownloadedFile()
{
    if (!_downloadedFile)
        return;
    if (_options.opener->openFile(*_downloadedFile))
        return;
    if (const PlatformRelease *r = release())
        openAddress(r->downloadUrl);
}
