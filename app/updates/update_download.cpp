// The installer's download, its digest check and its start.
#include "updates/update_state.h"

#include "core/local_storage.h"
#include "core/localization.h"
#include "core/notifier.h"
#include "core/screen_services.h"
#include "updates/updates_log.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QtConcurrent>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
/// A download failure with the message the user sees.
struct UpdateDownloadFailure : std::runtime_error
{
    // The message is kept as UTF-8, and _download turns it back with fromStdString to show it
    // unchanged. Other exceptions only reach the log and give a general message.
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

const QString invalidFileMessage = QStringLiteral("فایل دانلود شده معتبر نیست.");

/// An open file descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : _fd(fd)
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    [[nodiscard]] int get() const { return _fd; }

private:
    int _fd;
};

/// The installer opened for reading without following a link: only a regular file
/// of the user's with one name (another name would be another way to change its
/// bytes); -1 otherwise.
int openInstaller(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// The SHA-256 digest (lower-case hex) of every byte behind `fd`, from its start.
QString sha256Of(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        offset += n;
    }
    return QString::fromLatin1(hash.result().toHex());
}

/// Opens the installer at `path` and checks the digest of exactly the bytes behind
/// the descriptor it gives: that descriptor (to be closed by the caller), or -1 when
/// the file is not there, not a plain file of the user's, or not what was published.
QCoro::Task<int> openChecked(const QString &path, const QString &digest)
{
    const int fd = openInstaller(path);
    if (fd < 0)
        co_return -1;
    // Hashed beside the UI thread: an installer is tens of megabytes.
    const QString actual = co_await QtConcurrent::run(sha256Of, fd);
    if (actual.isEmpty() || actual != digest) {
        ::close(fd);
        co_return -1;
    }
    co_return fd;
}

/// Removes what is at `path` (a link itself, never its target).
void removeEntry(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}
} // namespace

const QString UpdateState::uncheckedInstallerMessage = QStringLiteral("فایل نصب قابل بررسی نیست؛ صفحه دانلود در مرورگر باز شد.");

QString UpdateState::downloadFolder() const
{
    // A folder others can reach (the shared temporary folder itself) would let them
    // plant links or swap the file after its check: only the user's own will do.
    if (!_options.downloadFolder.isEmpty()) {
        const QFileInfo given(_options.downloadFolder);
        return LocalStorage::privateSubfolder(given.absolutePath(), given.fileName());
    }
    return LocalStorage::privateSubfolder(LocalStorage::temporaryFolder(), QStringLiteral("abrinak-updates"));
}

// False when the address is refused or the opener fails; startUpdate shows that as a failed
// download when it has no digest to check.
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
        co_await _openDownloadedFile();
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
                                   QString::number(percent) + QLatin1Char('%'), downloadNoticeId, NoticeKind::transfer);
}

QCoro::Task<> UpdateState::_receive(const PlatformRelease &release, const QString &target)
{
    const QUrl url(release.downloadUrl);
    if (!isWebAddress(url))
        throw std::runtime_error("the installer address is not a web address");
    // A new file of its own (O_EXCL, 0600) beside the target, renamed over it once
    // whole: nothing already at either name, a link included, is ever written through.
    QByteArray partial = QFile::encodeName(QFileInfo(target).absolutePath() + QStringLiteral("/.partial-XXXXXX"));
    const int fd = ::mkostemp(partial.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("the installer file cannot be written");
    struct RemoveUnlessKept
    {
        QByteArray path;
        bool keep = false;
        ~RemoveUnlessKept()
        {
            if (!keep)
                ::unlink(path.constData());
        }
    } partialFile{partial};
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw std::runtime_error("the installer file cannot be written");
    }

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
    QFile *saving = &file;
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
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw std::runtime_error("the installer file cannot be saved");
    file.close();
    if (::rename(partial.constData(), QFile::encodeName(target).constData()) != 0)
        throw std::runtime_error("the installer file cannot be saved");
    partialFile.keep = true;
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
    _downloadedDigest.reset();
    _installNotice.clear();
    Q_EMIT changed();

    try {
        const QString folder = downloadFolder();
        const QString target = QDir(folder).filePath(installerFileName(release));
        co_await _receive(release, target);
        if (!alive)
            co_return;
        // startUpdate downloads only releases with a digest; a file that cannot be checked is not kept.
        const std::optional<QString> digest = release.validDigest();
        _downloadStatus = UpdateDownloadStatus::verifying;
        Q_EMIT changed();
        int checked = -1;
        if (digest)
            checked = co_await openChecked(target, *digest);
        const Descriptor installer(checked);
        if (!alive)
            co_return;
        if (installer.get() < 0) {
            removeEntry(target);
            throw UpdateDownloadFailure(invalidFileMessage);
        }
        _downloadedFile = target;
        _downloadedDigest = digest;
        _downloadStatus = UpdateDownloadStatus::completed;
        if (_services.notifier)
            _services.notifier->notify(QStringLiteral("دانلود نسخه ") + release.latestVersion + QStringLiteral(" کامل شد"),
                                       updatePayload(), QStringLiteral("برای نصب بهروزرسانی ضربه بزنید."),
                                       downloadNoticeId, NoticeKind::transferComplete);
        Q_EMIT changed();
        // The bytes just checked are the ones handed over.
        const CheckedInstaller checkedInstaller{target, installer.get()};
        co_await _hand(checkedInstaller);
        co_return;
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
    _openDownloadedFile();
}

QCoro::Task<> UpdateState::_openDownloadedFile()
{
    if (!_downloadedFile || !_downloadedDigest || _downloadStatus != UpdateDownloadStatus::completed)
        co_return;
    const Lifetime::Watch alive = _lifetime.watch();
    const QString path = *_downloadedFile;
    const QString digest = *_downloadedDigest;
    // Checked again each time it is opened: the file may have changed since.
    _downloadStatus = UpdateDownloadStatus::verifying;
    Q_EMIT changed();
    const int checked = co_await openChecked(path, digest);
    const Descriptor installer(checked);
    if (!alive)
        co_return;
    if (installer.get() < 0) {
        removeEntry(path);
        _downloadedFile.reset();
        _downloadedDigest.reset();
        _downloadStatus = UpdateDownloadStatus::failed;
        _downloadError = invalidFileMessage;
        if (_services.notifier)
            _services.notifier->cancel(downloadNoticeId);
        Q_EMIT changed();
        co_return;
    }
    _downloadStatus = UpdateDownloadStatus::completed;
    Q_EMIT changed();
    const CheckedInstaller checkedInstaller{path, installer.get()};
    co_await _hand(checkedInstaller);
}

QCoro::Task<> UpdateState::_hand(const CheckedInstaller &installer)
{
    const Lifetime::Watch alive = _lifetime.watch();
    const std::shared_ptr<UpdateOpener> opener = _options.opener;
    const bool opened = co_await opener->openFile(installer);
    if (!alive || opened)
        co_return;
    // Said, not only logged: the installer is there, nothing on the desktop runs it.
    if (_services.snackBars)
        _services.snackBars->presentSnackBar(trans(QStringLiteral("هیچ اپلیکیشن نصب شده ایی نمی تواند این فایل را باز کند.")));
    if (const PlatformRelease *r = release())
        openAddress(r->downloadUrl);
}
