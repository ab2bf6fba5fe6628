#include "core/local_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>
#include <unistd.h>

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

LocalStorage &LocalStorage::init()
{
    const QString p = permanentFolder();
    const QString t = temporaryFolder();
    if (!QDir().mkpath(p))
        throw std::runtime_error("cannot create " + p.toStdString());
    if (!QDir().mkpath(t))
        throw std::runtime_error("cannot create " + t.toStdString());
    QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    permanent = LocalStorageAdapter(p);
    temporary = LocalStorageAdapter(t);
    return *this;
}
