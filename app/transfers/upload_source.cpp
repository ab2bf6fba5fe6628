#include "transfers/upload_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace uploadsource {

namespace {

/// Files of these file systems are made up by the kernel as they are read.
bool onSystemFileSystem(const QByteArray &path)
{
#ifdef Q_OS_LINUX
    struct statfs fs{};
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0UL:     // proc
    case 0x62656572UL: // sysfs
    case 0x64626720UL: // debugfs
    case 0x74726163UL: // tracefs
    case 0x73636673UL: // securityfs
    case 0x27e0ebUL:   // cgroup
    case 0x63677270UL: // cgroup2
    case 0x62656570UL: // configfs
    case 0xde5e81e4UL: // efivarfs
    case 0xcafe4a11UL: // bpf
    case 0x6165676cUL: // pstore
    case 0x1cd1UL:     // devpts
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

Checked check(const QString &path)
{
    Checked c;
    if (path.isEmpty())
        return c;
    c.path = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(c.path);
    struct stat st{};
    if (::stat(native.constData(), &st) != 0) // links followed
        return c;
    if (S_ISDIR(st.st_mode))
        c.kind = Kind::folder;
    else if (S_ISREG(st.st_mode))
        c.kind = onSystemFileSystem(native) ? Kind::special : Kind::file;
    else
        c.kind = Kind::special;
    return c;
}

int openRegular(const QString &path)
{
    // Without O_NONBLOCK an open of a FIFO waits for a writer that may never come.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || onSystemFileSystem(native)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes for clarity of later reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace uploadsource
