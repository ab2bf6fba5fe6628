#include "core/local_storage.h"

#include "core/bootstrap_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStorage, "abrinak.storage")

LocalStorageAdapter::LocalStorageAdapter(QString folder)
    : _folder(std::move(folder))
{
}

std::optional<QString> LocalStorageAdapter::get(const QString &key) const
{
    QFile f(pathOf(key));
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + f.fileName().toStdString());
    return QString::fromUtf8(f.readAll());
}

void LocalStorageAdapter::put(const QString &key, const QString &text) const
{
    putBytes(key, text.toUtf8());
}

void LocalStorageAdapter::putBytes(const QString &key, const QByteArray &bytes) const
{
    const QString p = pathOf(key);
    QDir().mkpath(QFileInfo(p).absolutePath());
    // Written to a temporary file and renamed over the old one, so a crash leaves
    // either the old or the new content.
    QSaveFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error("cannot write " + p.toStdString() + ": " + f.errorString().toStdString());
}

void LocalStorageAdapter::remove(const QString &key) const
{
    QFile f(pathOf(key));
    if (f.exists() && !f.remove())
        throw std::runtime_error("cannot delete " + f.fileName().toStdString());
}

bool LocalStorageAdapter::exists(const QString &key) const
{
    return QFileInfo::exists(pathOf(key));
}

qint64 LocalStorageAdapter::spaceUsed() const
{
    if (!QFileInfo(_folder).isDir())
        return 0;
    qint64 total = 0;
    QDirIterator it(_folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (!fi.isSymLink())
            total += fi.size();
    }
    return total;
}

void LocalStorageAdapter::deleteContents() const
{
    QDir dir(_folder);
    if (!dir.exists())
        return;
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        bool ok;
        if (fi.isDir() && !fi.isSymLink())
            ok = QDir(fi.absoluteFilePath()).removeRecursively();
        else
            ok = QFile::remove(fi.absoluteFilePath());
        if (!ok)
            throw std::runtime_error("cannot delete " + fi.absoluteFilePath().toStdString());
    }
}

LocalStorageAdapter LocalStorageAdapter::scopedToSubDir(const QString &name) const
{
    const QString p = pathOf(name);
    QDir().mkpath(p);
    return LocalStorageAdapter(p);
}

LocalStorageAdapter LocalStorageAdapter::scopedToUser(qint64 userId) const
{
    return scopedToSubDir(QString::number(userId));
}

QString LocalStorage::sanitizeName(const QString &name)
{
    QString out = name;
    for (QChar c : {u'<', u'>', u':', u'"', u'/', u'\\', u'|', u'?', u'*'})
        out.replace(c, u'_');
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == u'.'))
        out.chop(1);
    return out.left(255);
}

QString LocalStorage::permanentFolder()
{
    // XDG_DATA_HOME on Linux (honoured by QStandardPaths), the roaming folder on Windows.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString company = sanitizeName(QStringLiteral(ABRINAK_COMPANY));
    QString product = sanitizeName(QStringLiteral(ABRINAK_PRODUCT));
    if (product.isEmpty())
        product = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!company.isEmpty())
        base += QLatin1Char('/') + company;
    return base + QLatin1Char('/') + product;
}

QString LocalStorage::temporaryFolder()
{
    // Per-user name: the system temporary folder may be shared between users.
    QString tmp = QDir::tempPath();
    while (tmp.endsWith(QLatin1Char('/')) && tmp.size() > 1)
        tmp.chop(1);
    return tmp + QStringLiteral("/abrinak-") + QString::number(getuid());
}

// The per-user name in the shared temporary folder is predictable, so another user
// may have planted something there first. It is used only when it is our own folder
// that nobody else could write to (not a link, owned by us; then set to 0700);
// otherwise a fresh private one is made.
static QString privateTemporaryFolder(const QString &wanted)
{
    QDir().mkpath(QFileInfo(wanted).absolutePath());
    const QByteArray path = QFile::encodeName(wanted);
    if (::mkdir(path.constData(), 0700) == 0)
        return wanted;
    if (errno == EEXIST) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st{};
            // Writable by others at any time means others may have put things inside.
            const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
                              && (st.st_mode & 0022) == 0
                              && ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0700) == 0);
            ::close(fd);
            if (ours)
                return wanted;
        }
    }
    QByteArray templ = path + "-XXXXXX";
    if (::mkdtemp(templ.data()))
        return QFile::decodeName(templ);
    throw std::runtime_error("cannot create a private temporary folder beside " + wanted.toStdString());
}

bool LocalStorage::isAtomicWriteLeftover(const QString &fileName)
{
    // "<file>.XXXXXX": the temporary name of a whole-file write (QSaveFile), for the
    // files the app writes there: the sign-in record, the queue and the translation
    // caches ("<language code>.json").
    static const QRegularExpression leftover(QStringLiteral("^(.+)\\.json\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch m = leftover.match(fileName);
    if (!m.hasMatch())
        return false;
    const QString base = m.captured(1);
    return base == QLatin1String("currentUser") || base == QLatin1String("transfer-queue")
           || isPlainLanguageCode(base);
}

void LocalStorage::removeAtomicWriteLeftovers(const QString &folder)
{
    const auto files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : files) {
        if (fi.isSymLink() || !isAtomicWriteLeftover(fi.fileName()))
            continue;
        if (!QFile::remove(fi.absoluteFilePath()))
            qCWarning(lcStorage) << "cannot remove a leftover temporary file" << fi.fileName();
    }
}

LocalStorage &LocalStorage::init()
{
    const QString p = permanentFolder();
    if (!QDir().mkpath(p))
        throw std::runtime_error("cannot create " + p.toStdString());
    // A write cut short by a kill leaves its temporary file behind; nothing else
    // ever removes it.
    removeAtomicWriteLeftovers(p);
    const QString t = privateTemporaryFolder(temporaryFolder());
    permanent = LocalStorageAdapter(p);
    temporary = LocalStorageAdapter(t);
    return *this;
}
