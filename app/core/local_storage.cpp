#include "core/local_storage.h"

#include "core/bootstrap_data.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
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
    const bool opened = f.open(QIODevice::WriteOnly);
    // Also over a file an earlier version left readable by others (its mode is copied).
    if (opened)
        LocalStorage::keepPrivate(f);
    if (!opened || f.write(bytes) != bytes.size() || !f.commit())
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
    // Made for the user alone: both stores hold the user's data.
    const QByteArray encoded = QFile::encodeName(p);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(p).absolutePath());
        ::mkdir(encoded.constData(), 0700);
    }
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

namespace {

/// The per-user name in the shared temporary folder; it is predictable, so it is
/// only ever reached through LocalStorage::temporaryFolder(), which checks it.
QString wantedTemporaryFolder()
{
    // Per-user name: the system temporary folder may be shared between users.
    QString tmp = QDir::tempPath();
    while (tmp.endsWith(QLatin1Char('/')) && tmp.size() > 1)
        tmp.chop(1);
    return tmp + QStringLiteral("/abrinak-") + QString::number(getuid());
}

/// Whether `fd` is a folder of ours that nobody else can write to; one readable by
/// others (an earlier version made them so) is closed to them first.
bool isOursAlone(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0022) == 0
           && ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0700) == 0);
}

/// `path` is a private folder of ours (not a link, see isOursAlone).
bool isPrivateFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ours = isOursAlone(fd);
    ::close(fd);
    return ours;
}

/// "abrinak-<uid>-XXXXXX": the private folder made beside a planted one.
bool isSpareName(const QString &name, const QString &wantedName)
{
    if (name.size() != wantedName.size() + 7 || !name.startsWith(wantedName) || name.at(wantedName.size()) != u'-')
        return false;
    for (qsizetype i = wantedName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Something that is not our own private folder may sit at the predictable name (a
// link, another user's folder, one writable by others): then a private folder
// beside it is used, the same one at every start (the first spare of ours by
// name), and the other spares of earlier starts are removed.
QString resolveTemporaryFolder(const QString &wanted)
{
    const QFileInfo info(wanted);
    QDir().mkpath(info.absolutePath());
    const QByteArray path = QFile::encodeName(wanted);
    QString chosen;
    if (::mkdir(path.constData(), 0700) == 0 || (errno == EEXIST && isPrivateFolder(wanted)))
        chosen = wanted;

    const QDir parent(info.absolutePath());
    QStringList spares = parent.entryList(QStringList{info.fileName() + QStringLiteral("-??????")},
                                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    spares.erase(std::remove_if(spares.begin(), spares.end(),
                                [&](const QString &n) {
                                    return !isSpareName(n, info.fileName()) || !isPrivateFolder(parent.filePath(n));
                                }),
                 spares.end());
    if (chosen.isEmpty() && !spares.isEmpty())
        chosen = parent.filePath(spares.takeFirst());
    if (chosen.isEmpty()) {
        QByteArray templ = path + "-XXXXXX";
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a private temporary folder beside " + wanted.toStdString());
        chosen = QFile::decodeName(templ);
    }
    for (const QString &n : std::as_const(spares)) {
        if (!QDir(parent.filePath(n)).removeRecursively())
            qCWarning(lcStorage) << "cannot remove an earlier private temporary folder" << n;
    }
    return chosen;
}

/// Walks a folder tree without following links and takes every right of others
/// away: folders 0700, files keep only their owner's bits (0600 for data files).
void closeTreeToOthers(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QByteArray p = QFile::encodeName(it.filePath());
        struct stat st{};
        if (::lstat(p.constData(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()
            || (st.st_mode & 0077) == 0)
            continue;
        if (::chmod(p.constData(), S_ISDIR(st.st_mode) ? 0700 : (st.st_mode & 0700)) != 0)
            qCWarning(lcStorage) << "cannot close a stored file to other users" << it.fileName();
    }
}

/// The permanent folder, made or kept the user's alone: missing levels are created
/// 0700; a folder from an earlier version (readable by others, its files 0644) has
/// its whole tree closed to others once, before the folder itself (so the next
/// start, finding it 0700, walks nothing).
void preparePermanentFolder(const QString &p)
{
    QStringList missing;
    for (QString level = QDir::cleanPath(p); !QFileInfo::exists(level);
         level = QFileInfo(level).absolutePath()) {
        missing.prepend(level);
        if (level == QFileInfo(level).absolutePath())
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + level.toStdString());
    }
    // The folder lies in the user's own home: a link there is the user's choice.
    const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + p.toStdString());
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 0077) != 0) {
        closeTreeToOthers(p);
        if (::fchmod(fd, 0700) != 0)
            qCWarning(lcStorage) << "cannot close the data folder to other users";
    }
    ::close(fd);
}

} // namespace

namespace {
struct ResolvedTemporaryFolder
{
    QMutex mutex;
    QString wanted;
    QString resolved;
};
ResolvedTemporaryFolder &resolvedTemporaryFolder()
{
    static ResolvedTemporaryFolder folder;
    return folder;
}

/// Resolves the folder again when `again` (a start), when the system's temporary
/// folder changed, or when the folder is no longer private (the system may clean
/// its temporary folder); otherwise the folder resolved before.
QString temporaryFolderOfThisRun(bool again)
{
    ResolvedTemporaryFolder &f = resolvedTemporaryFolder();
    QMutexLocker lock(&f.mutex);
    const QString now = wantedTemporaryFolder();
    if (again || now != f.wanted || !isPrivateFolder(f.resolved)) {
        f.resolved = resolveTemporaryFolder(now);
        f.wanted = now;
    }
    return f.resolved;
}
} // namespace

QString LocalStorage::temporaryFolder()
{
    return temporaryFolderOfThisRun(false);
}

QString LocalStorage::privateSubfolder(const QString &parent, const QString &name)
{
    const QString path = parent + QLatin1Char('/') + name;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path.toStdString());
    if (!isPrivateFolder(path))
        throw std::runtime_error(path.toStdString() + " is not a private folder");
    return path;
}

void LocalStorage::keepPrivate(QFileDevice &file)
{
    if (file.handle() >= 0 && ::fchmod(file.handle(), 0600) != 0)
        qCWarning(lcStorage) << "cannot close a file to other users" << file.fileName();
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
    preparePermanentFolder(p);
    // A write cut short by a kill leaves its temporary file behind; nothing else
    // ever removes it.
    removeAtomicWriteLeftovers(p);
    const QString t = temporaryFolderOfThisRun(true);
    permanent = LocalStorageAdapter(p);
    temporary = LocalStorageAdapter(t);
    return *this;
}
