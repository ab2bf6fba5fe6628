#pragma once
// The mount's private cache of file contents on disk: one sparse file per entry
// version, filled block by block as parts are read, least recently used versions
// dropped past a size limit, and its index kept so that the next mount reuses it.
// Thread-safe: the file system's threads read it while the fetch thread fills it.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CachedFile;

/// The descriptors of cached files kept open. One per file would run out of the
/// process's descriptors (commonly 1,024) after about as many cached files, so at
/// most `cap` stay open while nobody uses them: the least recently used are closed
/// and opened again when next needed. A descriptor in use is never closed.
class CacheDescriptors
{
public:
    explicit CacheDescriptors(size_t cap) : _cap(cap) {}
    [[nodiscard]] size_t openCount() const;

private:
    friend class CachedFile;
    /// Closes unused descriptors, least recently used first, until at most `keep` are open.
    void closeIdle(size_t keep);

    const size_t _cap;
    mutable std::mutex _mutex;
    std::list<CachedFile *> _open; // most recently used first
};
using CacheDescriptorsPtr = std::shared_ptr<CacheDescriptors>;

class CachedFile
{
public:
    /// `fd` (already open on `path`) is handed over to `descriptors`.
    CachedFile(QString key, qint64 size, QByteArray path, int fd, CacheDescriptorsPtr descriptors,
               std::vector<bool> present);
    ~CachedFile();
    CachedFile(const CachedFile &) = delete;
    CachedFile &operator=(const CachedFile &) = delete;

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] qint64 size() const { return _size; }
    [[nodiscard]] qint64 blockCount() const { return qint64(_present.size()); }
    [[nodiscard]] bool hasBlock(qint64 block) const;
    /// Every block that [offset, offset + length) touches is here.
    [[nodiscard]] bool hasRange(qint64 offset, qint64 length) const;
    [[nodiscard]] bool complete() const;
    /// Bytes of the blocks present.
    [[nodiscard]] qint64 presentBytes() const;
    /// Reads what is present (call after hasRange); -errno on failure.
    qint64 read(char *into, qint64 length, qint64 offset) const;
    /// Writes one whole block (the last may be short) and marks it present.
    bool writeBlock(qint64 block, const char *data, qint64 length);
    [[nodiscard]] std::vector<bool> presentCopy() const;

    /// The file's descriptor, open for as long as the lease lives; invalid (error()
    /// holds the errno) when it could not be opened again.
    class Lease
    {
    public:
        explicit Lease(const CachedFile &file);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        [[nodiscard]] int fd() const { return _fd; }
        [[nodiscard]] int error() const { return _error; }

    private:
        const CachedFile &_file;
        int _fd = -1;
        int _error = 0;
    };

    mutable std::atomic<qint64> lastUsedMs{0};

private:
    friend class CacheDescriptors;
    /// The open descriptor (opened again if it was closed) or -errno; counts a user.
    int acquireFd() const;
    void releaseFd() const;

    QString _key;
    qint64 _size;
    QByteArray _path;
    CacheDescriptorsPtr _descriptors;
    // Guarded by _descriptors->_mutex.
    mutable int _fd = -1;
    mutable int _fdUsers = 0;
    mutable std::list<CachedFile *>::iterator _openAt;
    mutable std::mutex _mutex;
    std::vector<bool> _present;
    qint64 _presentCount = 0;
};
using CachedFilePtr = std::shared_ptr<CachedFile>;

class BlockCache
{
public:
    static constexpr qint64 blockSize = 1 << 20;
    static constexpr qint64 defaultLimitBytes = 2LL * 1024 * 1024 * 1024;
    /// Descriptors of cached files kept open while unused.
    static constexpr size_t keptDescriptors = 128;

    /// `folder` must be a private folder of the user's own; the index in it is read
    /// (and anything it names that is not a cache file of ours is ignored).
    BlockCache(QString folder, qint64 limitBytes);
    ~BlockCache();

    /// The cached copy of this content version, made empty when there is none. None
    /// when the folder cannot take it.
    CachedFilePtr open(const QString &versionKey, qint64 size);
    /// Takes a whole local file (a finished upload's staged content) as the cached
    /// copy of `versionKey`; the file is moved, not copied.
    bool adopt(const QString &versionKey, const QString &path, qint64 size);
    /// Drops least recently used copies that nobody reads until the cache fits.
    void trim();
    /// Counts bytes newly kept; trims once enough came since the last trim.
    void added(qint64 bytes);
    /// Writes the index (at the mount's end and now and then).
    void save();
    [[nodiscard]] qint64 usedBytes() const;
    [[nodiscard]] qint64 limitBytes() const { return _limit; }
    void setLimitBytes(qint64 bytes);
    [[nodiscard]] const QString &folder() const { return _folder; }
    [[nodiscard]] size_t openDescriptors() const { return _descriptors->openCount(); }

    static qint64 blocksFor(qint64 size) { return (size + blockSize - 1) / blockSize; }
    /// Cache keys are "<id>-<ms>-<size>": anything else from the index is refused.
    static bool validKey(const QString &key);

private:
    QString dataPath(const QString &key) const;
    void load();

    CachedFilePtr makeFile(const QString &key, qint64 size, int fd, std::vector<bool> present);

    QString _folder;
    qint64 _limit;
    CacheDescriptorsPtr _descriptors = std::make_shared<CacheDescriptors>(keptDescriptors);
    mutable std::mutex _mutex;
    std::unordered_map<QString, CachedFilePtr> _files;
    std::atomic<qint64> _addedSinceTrim{0};
};
