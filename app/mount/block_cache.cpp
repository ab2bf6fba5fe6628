/*
 * Keeps file contents on disk in 1 MiB blocks, with a bitmap per copy telling which blocks have
 * been written. BlockCache maps a version key to a shared CachedFile, whose reads and writes
 * borrow a descriptor through a Lease, and CacheDescriptors closes idle descriptors beyond its
 * cap. Bytes reported through added() eventually set off trim(), which drops the least recently
 * used copies that nobody else holds. The index is read on construction and written by save(),
 * which the destructor also calls. Locks nest in one direction: the cache's mutex is taken first,
 * then a file's or the descriptors' mutex.
 */
#include "mount/block_cache.h"

#include "mount/mount_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

size_t CacheDescriptors::openCount() const
{
    std::lock_guard lock(_mutex);
    return _open.size();
}

// Walks from the least recently used end and skips descriptors with users, so more than `keep` can
// stay open when many are leased. Since erase returns the element after the removed one, the
// decrement at the top of the loop reaches the next older-to-newer neighbour.
void CacheDescriptors::closeIdle(size_t keep)
{
    // Called with _mutex held.
    for (auto it = _open.end(); _open.size() > keep && it != _open.begin();) {
        --it;
        CachedFile *f = *it;
        if (f->_fdUsers > 0)
            continue;
        ::close(f->_fd);
        // The value -1 tells acquireFd to open the file again and the destructor that there is no
        // list entry left to erase.
        f->_fd = -1;
        it = _open.erase(it);
    }
}

CachedFile::CachedFile(QString key, qint64 size, QByteArray path, int fd, CacheDescriptorsPtr descriptors,
                       std::vector<bool> present)
    : _key(std::move(key))
    , _size(size)
    , _path(std::move(path))
    , _descriptors(std::move(descriptors))
    , _present(std::move(present))
{
    _presentCount = std::count(_present.begin(), _present.end(), true);
    lastUsedMs = nowMs();
    std::lock_guard lock(_descriptors->_mutex);
    _fd = fd;
    _descriptors->_open.push_front(this);
    _openAt = _descriptors->_open.begin();
    _descriptors->closeIdle(_descriptors->_cap);
}

CachedFile::~CachedFile()
{
    // Another file's acquire or release may be walking the shared list, so this entry has to leave
    // it under the same lock.
    std::lock_guard lock(_descriptors->_mutex);
    if (_fd >= 0) {
        ::close(_fd);
        _descriptors->_open.erase(_openAt);
    }
}

// Returns a descriptor with its user count raised, or a negative errno with the count unchanged.
// Each success must be paired with one releaseFd, which Lease takes care of.
int CachedFile::acquireFd() const
{
    CacheDescriptors &d = *_descriptors;
    std::lock_guard lock(d._mutex);
    if (_fd < 0) {
        int fd = ::open(_path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            // Out of descriptors: give back half of our idle ones and try once more.
            d.closeIdle(d._open.size() / 2);
            fd = ::open(_path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd < 0)
            return -errno;
        _fd = fd;
        d._open.push_front(const_cast<CachedFile *>(this));
        _openAt = d._open.begin();
    } else {
        // Splicing moves the node to the front without invalidating _openAt.
        d._open.splice(d._open.begin(), d._open, _openAt);
    }
    // The user is counted before closeIdle runs; otherwise this very descriptor could be closed
    // before the caller gets it.
    ++_fdUsers;
    const int fd = _fd;
    d.closeIdle(d._cap);
    return fd;
}

void CachedFile::releaseFd() const
{
    std::lock_guard lock(_descriptors->_mutex);
    // The descriptor stays open for the next user unless the cap is exceeded, in which case
    // closeIdle may now pick it.
    --_fdUsers;
    _descriptors->closeIdle(_descriptors->_cap);
}

CachedFile::Lease::Lease(const CachedFile &file)
    : _file(file)
{
    const int r = file.acquireFd();
    if (r >= 0)
        _fd = r;
    else
        _error = -r;
}

CachedFile::Lease::~Lease()
{
    if (_fd >= 0)
        _file.releaseFd();
}

bool CachedFile::hasBlock(qint64 block) const
{
    std::lock_guard lock(_mutex);
    return block >= 0 && block < qint64(_present.size()) && _present[size_t(block)];
}

// An empty range, or one starting at or past the end, needs no block and counts as present. The
// end is clamped to the file size, so the last index stays inside the bitmap. For example, offset
// 1,500,000 and length 1,000,000 in a 5 MiB file touch blocks 1 and 2.
bool CachedFile::hasRange(qint64 offset, qint64 length) const
{
    if (length <= 0 || offset >= _size)
        return true;
    const qint64 first = offset / BlockCache::blockSize;
    const qint64 last = (std::min(_size, offset + length) - 1) / BlockCache::blockSize;
    std::lock_guard lock(_mutex);
    for (qint64 b = first; b <= last; ++b)
        if (!_present[size_t(b)])
            return false;
    return true;
}

// An empty file has no blocks, so it is complete from the start.
bool CachedFile::complete() const
{
    std::lock_guard lock(_mutex);
    return _presentCount == qint64(_present.size());
}

qint64 CachedFile::presentBytes() const
{
    std::lock_guard lock(_mutex);
    qint64 bytes = _presentCount * BlockCache::blockSize;
    // The last block may be short, so its unused part is taken off again. A 2.5 MiB file has three
    // blocks: with all present, 3 MiB less 0.5 MiB gives 2.5 MiB, and with the last one alone, 1
    // MiB less 0.5 MiB gives 0.5 MiB.
    if (!_present.empty() && _present.back())
        bytes -= qint64(_present.size()) * BlockCache::blockSize - _size;
    return std::max<qint64>(0, bytes);
}

// Presence is not checked here: a block never written is a hole in the sparse file and reads as
// zeros, not as an error. Reading at or past the end returns 0, and the length is cut to what the
// file holds.
qint64 CachedFile::read(char *into, qint64 length, qint64 offset) const
{
    lastUsedMs = nowMs();
    if (offset >= _size)
        return 0;
    length = std::min(length, _size - offset);
    const Lease lease(*this);
    if (lease.fd() < 0)
        return -lease.error();
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(lease.fd(), into + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool CachedFile::writeBlock(qint64 block, const char *data, qint64 length)
{
    if (block < 0 || block >= qint64(_present.size()))
        return false;
    const qint64 offset = block * BlockCache::blockSize;
    const Lease lease(*this);
    if (lease.fd() < 0)
        return false;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(lease.fd(), data + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    // The block is marked after all its bytes are written, so a reader that sees it present finds
    // its contents. Writing a block again does not count it twice.
    std::lock_guard lock(_mutex);
    if (!_present[size_t(block)]) {
        _present[size_t(block)] = true;
        ++_presentCount;
    }
    return true;
}

std::vector<bool> CachedFile::presentCopy() const
{
    std::lock_guard lock(_mutex);
    return _present;
}

// ---- the cache ----

static const char indexName[] = "index.bin";
static constexpr quint32 indexMagic = 0x41424331; // "ABC1"

// A limit of zero or less selects the default. The index is loaded without the lock because no
// other thread can know the object yet.
BlockCache::BlockCache(QString folder, qint64 limitBytes)
    : _folder(std::move(folder))
    , _limit(limitBytes > 0 ? limitBytes : defaultLimitBytes)
{
    load();
}

BlockCache::~BlockCache()
{
    save();
}

// The pattern admits neither slashes nor dots, so a key joined to the folder cannot lead to a path
// outside it.
bool BlockCache::validKey(const QString &key)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,19}-[0-9]{1,19}-[0-9]{1,19}$"));
    return re.match(key).hasMatch();
}

QString BlockCache::dataPath(const QString &key) const
{
    return _folder + QLatin1Char('/') + key + QStringLiteral(".data");
}

// Never truncates, so load() and adopt() keep the contents. Without `create` a missing file is an
// error, and a symbolic link in the file's place is refused.
static int openData(const QString &path, bool create)
{
    const QByteArray p = QFile::encodeName(path);
    return ::open(p.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
}

// The lock is held through lookup, creation and insertion, so two callers asking for the same new
// version share one copy instead of truncating each other's.
CachedFilePtr BlockCache::open(const QString &versionKey, qint64 size)
{
    if (!validKey(versionKey) || size < 0)
        return nullptr;
    std::lock_guard lock(_mutex);
    if (auto it = _files.find(versionKey); it != _files.end() && it->second->size() == size) {
        it->second->lastUsedMs = nowMs();
        return it->second;
    }
    const int fd = openData(dataPath(versionKey), true);
    if (fd < 0)
        return nullptr;
    // A fresh copy: whatever an older file of this name held is not trusted.
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, size) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The file already has its full length here, but it consists of holes; the all-false bitmap is
    // what says nothing has been fetched.
    auto f = makeFile(versionKey, size, fd, std::vector<bool>(size_t(blocksFor(size)), false));
    _files[versionKey] = f;
    return f;
}

bool BlockCache::adopt(const QString &versionKey, const QString &path, qint64 size)
{
    if (!validKey(versionKey))
        return false;
    const QString dest = dataPath(versionKey);
    // QFile::rename does not replace an existing file, so an older copy must go first.
    QFile::remove(dest);
    if (!QFile::rename(path, dest))
        return false;
    const int fd = openData(dest, false);
    if (fd < 0)
        return false;
    auto f = makeFile(versionKey, size, fd, std::vector<bool>(size_t(blocksFor(size)), true));
    {
        std::lock_guard lock(_mutex);
        _files[versionKey] = f;
    }
    // Called after the lock is released, because added() may run trim(), which takes the same
    // non-recursive mutex.
    added(size);
    return true;
}

CachedFilePtr BlockCache::makeFile(const QString &key, qint64 size, int fd, std::vector<bool> present)
{
    return std::make_shared<CachedFile>(key, size, QFile::encodeName(dataPath(key)), fd, _descriptors,
                                        std::move(present));
}

qint64 BlockCache::usedBytes() const
{
    std::lock_guard lock(_mutex);
    qint64 total = 0;
    for (const auto &[key, f] : _files)
        total += f->presentBytes();
    return total;
}

void BlockCache::setLimitBytes(qint64 bytes)
{
    {
        std::lock_guard lock(_mutex);
        _limit = bytes > 0 ? bytes : defaultLimitBytes;
    }
    trim();
}

void BlockCache::added(qint64 bytes)
{
    // Trimming walks every copy: not for each small file or block.
    if ((_addedSinceTrim += bytes) >= std::min<qint64>(64LL * 1024 * 1024, _limit / 16))
        trim();
}

void BlockCache::trim()
{
    _addedSinceTrim = 0;
    std::vector<CachedFilePtr> victims;
    {
        std::lock_guard lock(_mutex);
        qint64 total = 0;
        std::vector<CachedFilePtr> all;
        all.reserve(_files.size());
        for (const auto &[key, f] : _files) {
            total += f->presentBytes();
            all.push_back(f);
        }
        if (total <= _limit)
            return;
        std::sort(all.begin(), all.end(),
                  [](const CachedFilePtr &a, const CachedFilePtr &b) { return a->lastUsedMs < b->lastUsedMs; });
        for (const CachedFilePtr &f : all) {
            if (total <= _limit)
                break;
            // Held by an open file or a fetch (the map and this list hold two references).
            if (f.use_count() > 2)
                continue;
            total -= f->presentBytes();
            _files.erase(f->key());
            // This reference keeps the copy alive after it leaves the map, so its key can still be
            // read when the data file is removed below.
            victims.push_back(f);
        }
    }
    for (const CachedFilePtr &f : victims)
        QFile::remove(dataPath(f->key()));
}

// The layout is the magic, the entry count, then per entry the key length, key, size, last use and
// bitmap, with integers little-endian. load() reads the fields in this same order, so both must
// change together.
void BlockCache::save()
{
    QByteArray b;
    auto putU32 = [&b](quint32 v) {
        v = qToLittleEndian(v);
        b.append(reinterpret_cast<const char *>(&v), 4);
    };
    auto putI64 = [&b](qint64 v) {
        v = qToLittleEndian(v);
        b.append(reinterpret_cast<const char *>(&v), 8);
    };
    {
        std::lock_guard lock(_mutex);
        putU32(indexMagic);
        putU32(quint32(_files.size()));
        for (const auto &[key, f] : _files) {
            const QByteArray k = key.toLatin1();
            putU32(quint32(k.size()));
            b.append(k);
            putI64(f->size());
            putI64(f->lastUsedMs);
            const std::vector<bool> present = f->presentCopy();
            // One bit per block, lowest bit first, rounded up to whole bytes. Ten blocks with 0
            // and 9 present give the two bytes 0x01 and 0x02.
            QByteArray bits((qsizetype(present.size()) + 7) / 8, '\0');
            for (size_t i = 0; i < present.size(); ++i)
                if (present[i])
                    bits[qsizetype(i / 8)] = char(bits[qsizetype(i / 8)] | (1 << (i % 8)));
            b.append(bits);
        }
    }
    // QSaveFile replaces the old index at commit, so a failed write leaves the previous one in
    // place.
    QSaveFile out(_folder + QLatin1Char('/') + QLatin1String(indexName));
    if (!out.open(QIODevice::WriteOnly) || out.write(b) != b.size() || !out.commit())
        qCWarning(lcMount) << "block cache index not saved";
}

void BlockCache::load()
{
    QFile in(_folder + QLatin1Char('/') + QLatin1String(indexName));
    if (!in.open(QIODevice::ReadOnly) || in.size() > 64LL * 1024 * 1024)
        return;
    const QByteArray b = in.readAll();
    qsizetype at = 0;
    bool ok = true;
    // A read past the end clears `ok` and yields 0 without advancing, so several fields can be
    // read before checking once.
    auto u32 = [&]() -> quint32 {
        if (b.size() - at < 4)
            return ok = false, 0;
        const quint32 v = qFromLittleEndian<quint32>(b.constData() + at);
        at += 4;
        return v;
    };
    auto i64 = [&]() -> qint64 {
        if (b.size() - at < 8)
            return ok = false, 0;
        const qint64 v = qFromLittleEndian<qint64>(b.constData() + at);
        at += 8;
        return v;
    };
    if (u32() != indexMagic)
        return;
    const quint32 count = u32();
    for (quint32 i = 0; ok && i < count; ++i) {
        const quint32 kn = u32();
        // The longest valid key has 59 characters: three numbers of 19 digits and two hyphens.
        if (!ok || kn > 64 || b.size() - at < qsizetype(kn))
            break;
        const QString key = QString::fromLatin1(b.constData() + at, kn);
        at += kn;
        const qint64 size = i64();
        const qint64 used = i64();
        // The size is bounded at 16 TiB before it determines how large a bitmap to allocate.
        if (!ok || size < 0 || size > (1LL << 44))
            break;
        const qint64 blocks = blocksFor(size);
        const qsizetype bitBytes = qsizetype((blocks + 7) / 8);
        if (b.size() - at < bitBytes)
            break;
        std::vector<bool> present(size_t(blocks), false);
        for (qint64 k = 0; k < blocks; ++k)
            present[size_t(k)] = (uchar(b[at + qsizetype(k / 8)]) >> (k % 8)) & 1;
        at += bitBytes;
        // Checked after the bitmap has been passed over, so skipping this entry leaves the
        // position at the start of the next. A truncated or implausible entry ends the loop
        // instead, as the next position is then unknown.
        if (!validKey(key))
            continue;
        const int fd = openData(dataPath(key), false);
        if (fd < 0)
            continue;
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) {
            ::close(fd);
            continue;
        }
        auto f = makeFile(key, size, fd, std::move(present));
        // The constructor stamped the current time; restoring the saved one keeps the eviction
        // order across mounts.
        f->lastUsedMs = used;
        _files[key] = f;
    }
    // Data files the index does not name (a crash before its last write) are of no use.
    const auto names = QDir(_folder).entryList({QStringLiteral("*.data")}, QDir::Files | QDir::Hidden);
    // Entries rejected above are not in the map either, so their data files go too. Chopping the
    // five characters of ".data" leaves the key.
    for (const QString &n : names)
        if (!_files.contains(n.chopped(5)))
            QFile::remove(_folder + QLatin1Char('/') + n);
}
