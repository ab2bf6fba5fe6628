// Shows a remote drive as a FUSE file system. Listings fetched through the entries API become a
// tree of nodes, contents come from local copies or a block cache, and writes go to staging files
// that are uploaded after they are closed. Worker threads answer the kernel's requests from the
// tree under the mutex m; work for the API or the transfer queue is posted to the object's thread,
// where the coroutines run. Fetchers report blocks to blockReady, which wakes waiting reads.
// start() prepares folders, cache and tree before threads run; stop() ends the threads, waits for
// deferred requests, then frees the session.
#define FUSE_USE_VERSION 314
#include "mount/drive_mount.h"

#include "core/app_http_client.h"
#include "drive/preview_cache.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"
#include "entries/file_entries_api.h"
#include "mount/block_cache.h"
#include "mount/mount_entry.h"
#include "mount/mount_log.h"
#include "mount/range_fetcher.h"
#include "transfers/transfer_queue.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <fuse_lowlevel.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <set>
#include <unordered_set>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcMount, "abrinak.mount")

namespace {

// FUSE fixes the root's number. The three virtual folders take the numbers after it, all below
// entryBase, so they cannot meet an entry's number: entry 1 becomes inode 17.
constexpr fuse_ino_t rootIno = FUSE_ROOT_ID;
constexpr fuse_ino_t sharesIno = 2;
constexpr fuse_ino_t starredIno = 3;
constexpr fuse_ino_t trashIno = 4;
/// Entries get their id plus this; files not yet uploaded get numbers from newBase up.
constexpr fuse_ino_t entryBase = 16;
// 2^56 is about 7.2 * 10^16, far above id + 16 for ordinary ids, so the two ranges stay apart. A
// file keeps its number from this range after its upload; inoOfId then leads from the entry's id
// to it.
constexpr fuse_ino_t newBase = fuse_ino_t(1) << 56;
/// The kernel keeps names and attributes this long; a refresh that finds a change tells it at once.
constexpr double cacheSeconds = 60.0;
constexpr int perPage = 1000;
// Bounds a listing whatever page count an answer claims: at 1000 entries a page, 5000 pages are
// 5,000,000 entries.
constexpr int maxPages = 5000;
constexpr int parallelPages = 4;
/// Read-ahead grows to this many blocks with sequential reads (more kept more memory in
/// flight for no steady gain).
constexpr qint64 maxWindowBlocks = 32;
/// One range request asks for at most this many blocks.
constexpr qint64 maxJobBlocks = 16;

// These threads serve requests in parallel, so what they share in State needs its mutex or an
// atomic. `running` starts at this number, and stop() waits until it is back to 0.
constexpr int workerThreads = 8;
/// More fetch threads measured slower on loopback (and took more memory): the
/// requests of one thread already overlap.
constexpr int fetchThreads = 1;

// Wall-clock time rather than a monotonic clock: listing times are saved to disk and compared
// again by a later run, where a monotonic value would mean nothing.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

/// The extended attribute of a staged file that holds its upload's record.
constexpr char recordAttribute[] = "user.abrinak.upload";

/// Interrupts a file system thread's read of the next request.
const int wakeSignal = SIGRTMIN + 5;
// The empty body is enough. A signal with a handler interrupts a blocked system call, while an
// ignored one would not and the default action would end the process.
void onWake(int) {}
// A signal's handler holds for the whole process, not for one thread. Which thread is woken is
// decided by pthread_kill in stop().
void installWakeSignal()
{
    struct sigaction sa{};
    sa.sa_handler = onWake;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: the read returns EINTR
    sigaction(wakeSignal, &sa, nullptr);
}

// The first four are fixed nodes made in start(); folder and file stand for entries of the
// backend. Of the folders, only root and folder take new files, subfolders and moved entries (see
// create and folderTarget).
enum class Kind { root, shares, starred, trash, folder, file };

// One file or folder of the tree, read and changed under State::m. An entry listed in several
// places, such as its own folder and the starred one, has one node, so a change made through one
// place is seen in the others.
struct Node
{
    fuse_ino_t ino = 0;
    Kind kind = Kind::file;
    // An id of 0 or below is taken as "the backend has no such entry yet". The fixed folders have
    // no entry of their own either, which is why merge also checks the kind when it looks for
    // files still to be uploaded.
    MountEntry entry;
    /// The folder that holds it in the tree (for a new file, where it is uploaded).
    fuse_ino_t parentIno = rootIno;
    // The name under which the parent's byName holds this node. merge takes it from localNames()
    // instead of straight from entry.name, and settleUpload keeps it when the entry is replaced,
    // so the file does not change its name under a program that uses it.
    QString localName;

    // Folders.
    bool listed = false;
    // Compared with refreshAfterMs to decide whether the listing is stale. A stale listing still
    // answers requests; it only causes a fetch in the background.
    qint64 listedAtMs = 0;
    // Set under m before a fetch starts and cleared when it ends, so a folder has one fetch at a
    // time. Callers that come meanwhile join the waiters or, in refresh(), return.
    bool fetching = false;
    /// Counts the changes this process made to the folder: a listing fetched before
    /// one of them is older than the tree and is fetched again.
    quint64 localChanges = 0;
    // Holds the same nodes as byName, in the order a folder is read out. Both must change
    // together, or a name could be opened but not listed, or the reverse.
    std::vector<fuse_ino_t> children;
    QHash<QString, fuse_ino_t> byName;
    // Requests that came before the folder's first listing. They are swapped out under m and
    // called after it is released, because on success they take m themselves.
    std::vector<std::function<void(int)>> listWaiters;
    /// Lookups of names the listing lacks, waiting for the refresh on its way.
    std::vector<std::function<void()>> refreshWaiters;
    /// Listed from what an earlier mount saved, and not fetched since.
    bool fromDisk = false;

    // Files: the staged content while it differs from the backend's.
    QString stagedPath;
    // Content changed since the last upload began. startUpload clears it and sets `uploading`; a
    // change made during that upload sets it again, and the next last close then starts another
    // upload.
    bool dirty = false;
    // Write handles now open on the node. startUpload does nothing while this is above 0, so a
    // half-written file is not sent; the release that brings it to 0 posts the upload.
    int writers = 0;
    /// An upload of this node's content is on its way.
    bool uploading = false;

    [[nodiscard]] bool isDir() const { return kind != Kind::file; }
    // The root is decided before the entry is looked at, since it has no rights of its own to
    // read. A file not uploaded yet (id 0) is writable whatever canEdit says, as the backend has
    // given no rights for it.
    [[nodiscard]] bool readOnly() const
    {
        if (kind == Kind::shares || kind == Kind::starred || kind == Kind::trash)
            return true;
        if (kind == Kind::root)
            return false;
        return entry.trashed || (entry.id > 0 && !entry.canEdit);
    }
};
using NodePtr = std::shared_ptr<Node>;

/// An open file.
struct Handle
{
    fuse_ino_t ino = 0;
    // A handle reads either from this descriptor (a staged file or a local copy) or, when it is
    // -1, from `cache`. The destructor closes it, so deleting the handle is all a release has to
    // do.
    int fd = -1;
    CachedFilePtr cache;
    // Taken from the entry at open time. The address for later reads is built from it, so the
    // handle goes on asking for the version it opened even if the node gets a newer entry.
    QString hash;
    bool writable = false;
    // Guards lastEnd and window: the kernel can send several reads of one open file at once, and
    // they may land on different worker threads.
    std::mutex m;
    qint64 lastEnd = 0;
    qint64 window = 1;
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

/// An open folder: its entries as they were when it was opened.
struct DirHandle
{
    struct Item
    {
        QByteArray name;
        fuse_ino_t ino;
        struct stat attr;
    };
    // Offsets handed to the kernel are indexes into this list. It is a snapshot so that a refresh
    // between two readdir calls cannot shift the indexes and make entries appear twice or not at
    // all.
    std::vector<Item> items;
};

/// A read (or a whole-file fetch) waiting for blocks.
struct Waiter
{
    // Keeps the cached file alive while the request waits, and tells blockReady and fetchFailed by
    // pointer comparison which waiters belong to the file they report on.
    CachedFilePtr file;
    qint64 offset;
    qint64 length;
    // Called once, with 0 or an errno, after the waiter has left the list and fm is released.
    std::function<void(int)> done;
};

/// An upload started by the mount, until the queue says it is acknowledged.
struct UploadRecord
{
    // The fingerprint of the upload. The queue and State::uploads both use it as key, so a
    // transfer signal leads straight to the record.
    QString key;
    // Stays 0 for an upload resumed from an earlier run, which has no node in the tree;
    // settleUpload then skips the tree and deals only with the files.
    fuse_ino_t ino = 0;
    QString path;
    /// The uploaded file's name (the staged file's).
    QString name;
    // The id of the entry whose content was edited, 0 for a new file. After the upload
    // finishUpload deletes that entry, unless the backend answered with the same id.
    qint64 replacesId = 0;
    // Empty when the record lies in an attribute of the staged file instead of a file of its own.
    QString recordPath;
    // A completed transfer can be reported more than once; this makes checkUpload start
    // finishUpload a single time.
    bool finishing = false;
};

QString statusText(int err) { return QString::fromLocal8Bit(strerror(err)); }

// A list of one id. A braced list inside a coroutine does not build with GCC 12.
QList<qint64> oneId(qint64 id)
{
    QList<qint64> ids;
    ids.append(id);
    return ids;
}

// O_CLOEXEC keeps the descriptor out of child processes such as fusermount3, and O_NOFOLLOW makes
// the open fail when the last part of the path is a symbolic link. The mode 0600 has an effect
// only with O_CREAT.
int openFd(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

/// Writes the first `size` bytes of `fd` to a new file at `path`.
bool copyToNewFile(int fd, qint64 size, const QString &path)
{
    const int out = openFd(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (out < 0)
        return false;
    // Copied in pieces of 1 MiB. pread takes its position as an argument, so the source's own file
    // position is neither used nor moved; the source can be a cache descriptor that other reads
    // use at the same time.
    std::vector<char> buf(1 << 20);
    qint64 done = 0;
    bool ok = true;
    while (ok && done < size) {
        const ssize_t n = ::pread(fd, buf.data(), size_t(std::min<qint64>(qint64(buf.size()), size - done)), done);
        // A read that gives 0 bytes before `size` is reached counts as a failure, because the
        // source is shorter than the entry says. A short write does too, so no truncated copy is
        // reported as good.
        ok = n > 0 && ::write(out, buf.data(), size_t(n)) == n;
        done += std::max<ssize_t>(n, 0);
    }
    // close() comes first in the condition so that it runs after a failure as well. Its result
    // counts, since some file systems report a delayed write error only there.
    return ::close(out) == 0 && ok;
}

// Coroutines log through this: the logging macros' function name does not build inside one.
void logInfo(const QString &line) { qCInfo(lcMount).noquote() << line; }

} // namespace

// Turns a backend failure into the errno a program sees. A missing connection or a cancelled
// request is EIO whatever the status says. rename() builds such errors itself to get an errno:
// status 404 for ENOENT, noInternet for EIO.
int errnoForBackendError(const BackendError &e)
{
    if (e.noInternet || e.isCancel)
        return EIO;
    switch (e.status) {
    case 401:
    case 403:
        return EACCES;
    case 404:
    case 410:
        return ENOENT;
    case 409:
        return EEXIST;
    case 413:
    case 507:
        return ENOSPC;
    default:
        break;
    }
    // A status outside the switch can still mean a full drive, told only in the message. The
    // Persian or the English word for space, the latter in any letter case, gives ENOSPC, which
    // programs report more usefully than EIO.
    if (e.message.contains(QStringLiteral("فضا")) || e.message.contains(QLatin1String("space"), Qt::CaseInsensitive))
        return ENOSPC;
    return EIO;
}

struct DriveMount::State
{
    DriveMount *self = nullptr;
    FileEntriesApi *api = nullptr;
    // A QPointer reads as null once the queue is destroyed. startUpload, checkUpload and
    // retryFailedUploads test it, since they run from events that may come after that.
    QPointer<TransferQueue> queue;
    QPointer<SpaceUsageState> space;
    DriveMountOptions options;

    std::unique_ptr<BlockCache> cache;
    /// A few fetch threads, each with its own connections, take the range requests in turn.
    std::vector<std::unique_ptr<RangeFetcher>> fetchers;
    // Atomic because ensureRange is called from any thread. The count taken modulo the number of
    // fetchers spreads jobs in turn; with one fetcher the result is always 0.
    std::atomic<unsigned> nextFetcher{0};

    // Null while there is no session, which is how stop() knows that it has nothing to do; it can
    // therefore be called again, as the destructor does.
    fuse_session *se = nullptr;
    std::vector<std::thread> workers;
    // Worker threads still in their loop. The one that brings it to 0 reports an unmount from
    // outside, and stop() sends signals for as long as it is above 0.
    std::atomic<int> running{0};
    std::atomic<bool> mounted{false};
    // Tells the last worker that stop() is already at work, so that it does not post a second one
    // or an ended() signal.
    std::atomic<bool> stopping{false};
    // Requests whose answer was left to a later callback. stop() frees the session only at 0, so
    // each increment needs its decrement after the reply, on error paths too: one too few stalls
    // the unmount, one too many frees the session under a reply.
    std::atomic<int> deferred{0};
    // What the kernel holds open: a mount that ends while files or folders are open
    // gets no release for them, so stop() frees the rest.
    std::mutex hm;
    std::unordered_set<Handle *> openFiles;
    std::unordered_set<DirHandle *> openDirs;

    // The tree: every node by inode, inodes of entries by id.
    mutable std::mutex m;
    // Removing a file takes its name out of the folder but leaves its node here, so an open
    // handle, an upload on its way or the kernel's own reference still finds it.
    std::unordered_map<fuse_ino_t, NodePtr> nodes;
    // Adding entryBase to an id is not enough to find a node: a file created here and later given
    // id 500 keeps its inode from newBase and is not at 516.
    std::unordered_map<qint64, fuse_ino_t> inoOfId;
    fuse_ino_t nextNewIno = newBase;
    /// Download address with "\x01" where the entry's hash goes (carries the token).
    QString urlTemplate;

    // Fetches and the reads waiting on them.
    std::mutex fm;
    std::vector<Waiter> waiters;
    // One flag for each block of a cached file, true from the moment a job for it is made until
    // the block arrives or fails. It stops two reads from fetching the same block. Guarded by fm.
    std::unordered_map<CachedFile *, std::vector<bool>> inFlight;

    // Changes the mount itself makes through the entries API, so that the
    // process-wide notice of them does not fetch listings again.
    QSet<qint64> ownChanges;
    // Folders being created, counted by parent id with 0 for the root, whose change notice is
    // still to come. It is a count because several can be under way in one parent.
    QHash<qint64, int> ownCreates;

    // Uploads by queue key.
    std::unordered_map<QString, UploadRecord> uploads;
    // Kept over stop() and a later start(), which connects and resumes staged files only while
    // this is unset; otherwise each signal would be handled twice.
    QMetaObject::Connection queueConnection;
    // Folders changed since the last save. Used on the object's thread alone, hence without a
    // lock.
    std::set<fuse_ino_t> unsaved;
    QTimer saveTimer;
    QTimer retryTimer;
    QMetaObject::Connection changesConnection;
    int stagingSerial = 0;
    /// Staged files are recorded in an extended attribute where the staging folder's file
    /// system has them (checked at start), else in a record file beside each.
    bool recordsInAttributes = false;
    // Can be taken while m is held, as openForWrite, removeEntry and rename do. Code that holds
    // this mutex must therefore not take m, or two threads could wait for each other.
    std::mutex stagingM;
    /// Staging paths handed out whose file may not exist yet.
    QSet<QString> stagingTaken;
    int stagingFolders = 0; ///< w0 … w(n-1) made in this run

    // Kernel cache notices go out on a thread of their own: sent from a thread that
    // serves requests they could wait on a lock held by a request of ours.
    std::thread notifyThread;
    std::mutex nm;
    std::condition_variable ncv;
    std::deque<std::pair<fuse_ino_t, QByteArray>> notices; ///< (inode, name): an entry; empty name: the inode
    bool noticesEnd = false;

    // Space usage, asked at most every few seconds.
    qint64 spaceAtMs = 0;
    qint64 spaceUsed = 0;
    qint64 spaceTotal = 0;

    // ---- helpers (callers hold m where noted) ----

    NodePtr node(fuse_ino_t ino) const // m held
    {
        auto it = nodes.find(ino);
        return it == nodes.end() ? nullptr : it->second;
    }

    // Puts the hash into the template kept from refreshUrlTemplate, so that file system threads
    // can build an address without calling the API object, which belongs to another thread.
    QString downloadUrl(const QString &hash) const // m held
    {
        QString u = urlTemplate;
        return u.replace(QChar(1), hash);
    }

    // Asks the API for the address of an entry whose hash is the single character \x01 and keeps
    // the answer as the pattern. This works only as long as the API leaves that character
    // unencoded in the address. m is taken after the call, not around it.
    void refreshUrlTemplate()
    {
        FileEntry probe;
        probe.hash = QString(QChar(1));
        const QString t = api->downloadUrl(QList<FileEntry>{probe});
        std::lock_guard lock(m);
        urlTemplate = t;
    }

    // Builds what the kernel sees of a node; callers hold m for nodes of the tree. The owner is
    // the user of this process, since default_permissions makes the kernel compare owner and mode
    // by itself.
    struct stat attrOf(const Node &n) const
    {
        struct stat st{};
        st.st_ino = n.ino;
        st.st_uid = ::getuid();
        st.st_gid = ::getgid();
        const qint64 ms = n.entry.updatedMs ? n.entry.updatedMs : n.entry.createdMs;
        // Splits milliseconds into seconds and nanoseconds: 1,700,000,000,123 ms gives
        // 1,700,000,000 s and 123,000,000 ns. An entry without an update time uses its creation
        // time.
        st.st_mtim.tv_sec = ms / 1000;
        st.st_mtim.tv_nsec = (ms % 1000) * 1000000;
        st.st_ctim = st.st_mtim;
        st.st_atim = st.st_mtim;
        st.st_blksize = 128 * 1024;
        if (n.isDir()) {
            st.st_mode = S_IFDIR | (n.readOnly() ? 0555 : 0755);
            st.st_nlink = 2;
            st.st_size = 4096;
        } else {
            // A file shared for viewing only cannot be downloaded: no one may read it here.
            const bool readable = n.entry.id <= 0 || n.entry.canDownload || n.entry.trashed;
            st.st_mode = S_IFREG | (!readable ? 0000 : n.readOnly() ? 0444 : 0644);
            st.st_nlink = 1;
            st.st_size = n.entry.size;
            // While content is staged, size and times come from the staged file, so a file being
            // written grows at once for other programs. If stat fails, the entry's values stay.
            if (!n.stagedPath.isEmpty()) {
                struct stat staged{};
                if (::stat(QFile::encodeName(n.stagedPath).constData(), &staged) == 0) {
                    st.st_size = staged.st_size;
                    st.st_mtim = staged.st_mtim;
                    st.st_ctim = staged.st_ctim;
                }
            }
            // st_blocks counts units of 512 bytes, rounded up: 1000 bytes give (1000 + 511) / 512
            // = 2.
            st.st_blocks = (st.st_size + 511) / 512;
        }
        return st;
    }

    fuse_entry_param entryOf(const Node &n) const
    {
        fuse_entry_param e{};
        e.ino = n.ino;
        e.generation = 1;
        e.attr = attrOf(n);
        e.attr_timeout = cacheSeconds;
        e.entry_timeout = cacheSeconds;
        return e;
    }

    /// Where the folder's listing is saved.
    QString listingPath(const Node &dir) const
    {
        // Fixed words for the fixed folders and "f" plus the id for the others: folder 42 is saved
        // as listings/f42.bin. The digits after the f keep such names apart from the fixed words.
        QString key;
        switch (dir.kind) {
        case Kind::root: key = QStringLiteral("root"); break;
        case Kind::shares: key = QStringLiteral("shares"); break;
        case Kind::starred: key = QStringLiteral("starred"); break;
        case Kind::trash: key = QStringLiteral("trash"); break;
        default: key = QStringLiteral("f%1").arg(dir.entry.id); break;
        }
        return options.cacheFolder + QStringLiteral("/listings/") + key + QStringLiteral(".bin");
    }

    // The query that selects one folder's entries; fetchAll adds the page number. The root falls
    // to the default case and sends no filter.
    Json listingQuery(const Node &dir) const
    {
        Json q = Json::object();
        q["orderBy"] = "updatedAt";
        q["orderDir"] = "desc";
        q["perPage"] = std::to_string(perPage);
        switch (dir.kind) {
        case Kind::shares: q["sharedOnly"] = "true"; break;
        case Kind::starred: q["starredOnly"] = "true"; break;
        case Kind::trash: q["deletedOnly"] = "true"; break;
        case Kind::folder: q["folderId"] = std::to_string(dir.entry.id); break;
        default: break;
        }
        return q;
    }

    // Only queues the notice, so it does not wait for the kernel. It takes nm alone and works from
    // any thread.
    void notice(fuse_ino_t ino, const QString &name = {})
    {
        {
            std::lock_guard lock(nm);
            notices.emplace_back(ino, name.toUtf8());
        }
        ncv.notify_one();
    }

    // Body of notifyThread, until stop() sets noticesEnd. Notices still queued at that point are
    // dropped, since the unmount makes the kernel let go of its caches anyway.
    void runNotices()
    {
        for (;;) {
            std::pair<fuse_ino_t, QByteArray> n;
            {
                std::unique_lock lock(nm);
                ncv.wait(lock, [this] { return noticesEnd || !notices.empty(); });
                if (noticesEnd)
                    return;
                // Taken out under nm but sent after the lock is released, so that threads calling
                // notice() do not wait while the kernel works on one.
                n = std::move(notices.front());
                notices.pop_front();
            }
            if (!mounted)
                continue;
            // Offset 0 with length 0 covers the whole content of the inode; its attributes are
            // dropped with it.
            if (n.second.isEmpty())
                fuse_lowlevel_notify_inval_inode(se, n.first, 0, 0);
            else
                fuse_lowlevel_notify_inval_entry(se, n.first, n.second.constData(), size_t(n.second.size()));
        }
    }

    /// Puts a fetched listing into the tree and tells the kernel what changed. m not held.
    bool merge(fuse_ino_t dirIno, const QList<MountEntry> &entries, qint64 fetchedMs,
               std::optional<quint64> changesAtFetch = std::nullopt)
    {
        // Both lists are filled while m is held and queued once it is released. They name just
        // what differs from the tree as it was, so an unchanged listing sends nothing.
        QList<std::pair<fuse_ino_t, QString>> entryNotices;
        QList<fuse_ino_t> inodeNotices;
        {
            std::lock_guard lock(m);
            NodePtr dir = node(dirIno);
            if (!dir)
                return true;
            // The caller passes the count it saw before its fetch. If that was 4 and a mkdir has
            // made it 5, the listing may lack the new folder, so the tree is left alone and false
            // asks for another fetch. Without a count the listing is taken as it is.
            if (changesAtFetch && *changesAtFetch != dir->localChanges)
                return false;
            // A name held by a file whose new content is not yet acknowledged stays its own.
            QHash<QString, fuse_ino_t> stagedNames;
            // Files whose content the backend lacks or has not confirmed: changed, on their way
            // up, or without an id. They are collected first because the new listing would
            // otherwise push them out of the folder.
            for (fuse_ino_t c : dir->children)
                if (NodePtr n = node(c); n && (n->dirty || n->uploading || n->entry.id == 0) && n->kind == Kind::file)
                    stagedNames.insert(n->localName, c);
            QList<MountEntry> kept;
            kept.reserve(entries.size());
            for (const MountEntry &e : entries) {
                const auto s = stagedNames.constFind(e.name);
                // A listed entry with a staged file's name but another id is left out. This
                // happens when the backend has the new version before settleUpload has given its
                // id to the node; a second node would then fight over the name.
                if (s != stagedNames.cend() && node(*s)->entry.id != e.id)
                    continue;
                kept.append(e);
            }
            QStringList reserved;
            if (dir->kind == Kind::root)
                reserved = {sharesFolderName(), starredFolderName(), trashFolderName()};
            // names[i] is used for kept[i] below, so localNames has to return one name for each
            // entry, in the same order. In the root, the names of the fixed folders are passed as
            // reserved.
            const QStringList names = localNames(kept, reserved);

            // A copy from which each name is removed as the new listing claims it. What is left at
            // the end has gone from the folder, and the kernel is told to forget it.
            QHash<QString, fuse_ino_t> oldByName = dir->byName;
            std::vector<fuse_ino_t> children;
            QHash<QString, fuse_ino_t> byName;
            children.reserve(size_t(kept.size()) + 4);
            byName.reserve(kept.size() + 4);
            // Only the root and real folders say where an entry lives. Merging the starred folder
            // must not change parentIno, which decides where a new file is uploaded and which
            // folder is refreshed after a change.
            const bool tree = dir->kind == Kind::root || dir->kind == Kind::folder;
            for (qsizetype i = 0; i < kept.size(); ++i) {
                const MountEntry &e = kept[i];
                fuse_ino_t ino;
                if (auto it = inoOfId.find(e.id); it != inoOfId.end()) {
                    ino = it->second;
                } else {
                    ino = fuse_ino_t(e.id) + entryBase;
                    inoOfId[e.id] = ino;
                }
                NodePtr &slot = nodes[ino];
                if (!slot) {
                    slot = std::make_shared<Node>();
                    slot->ino = ino;
                } else if (slot->entry.versionKey() != e.versionKey() || slot->entry.canEdit != e.canEdit
                           || slot->entry.trashed != e.trashed) {
                    // The old entry is compared before it is overwritten below. A new version,
                    // edit right or trash state makes the attributes and pages the kernel holds
                    // for the inode wrong, so it gets a notice.
                    if (slot->entry.id != 0)
                        inodeNotices.append(ino);
                }
                slot->kind = e.folder ? Kind::folder : Kind::file;
                slot->entry = e;
                // What the trash lists counts as trashed whatever the entry itself says:
                // readOnly(), attrOf and removeEntry go by this flag.
                if (dir->kind == Kind::trash)
                    slot->entry.trashed = true;
                if (tree)
                    slot->parentIno = dirIno;
                slot->localName = names[i];
                children.push_back(ino);
                byName.insert(names[i], ino);
                // value() gives 0 for a name the folder did not have. A notice is sent for new
                // names as well as for changed ones, because the kernel may have remembered the
                // name as missing.
                if (oldByName.value(names[i]) != ino)
                    entryNotices.append({dirIno, names[i]});
                oldByName.remove(names[i]);
            }
            // Staged files that the listing does not hold are put back. Without this a file would
            // vanish from its folder at a refresh between its creation and the end of its upload.
            for (auto it = stagedNames.cbegin(); it != stagedNames.cend(); ++it) {
                if (byName.contains(it.key()))
                    continue;
                children.push_back(it.value());
                byName.insert(it.key(), it.value());
                oldByName.remove(it.key());
            }
            // The fixed folders come in no listing, so each merge of the root has to add them
            // again to the new lists.
            if (dir->kind == Kind::root) {
                for (fuse_ino_t v : {sharesIno, starredIno, trashIno}) {
                    NodePtr n = node(v);
                    children.push_back(v);
                    byName.insert(n->localName, v);
                    oldByName.remove(n->localName);
                }
            }
            for (auto it = oldByName.cbegin(); it != oldByName.cend(); ++it)
                entryNotices.append({dirIno, it.key()});
            dir->children = std::move(children);
            dir->byName = std::move(byName);
            dir->listed = true;
            dir->listedAtMs = fetchedMs;
        }
        if (mounted) {
            for (const auto &[parent, name] : entryNotices)
                notice(parent, name);
            for (fuse_ino_t ino : inodeNotices)
                notice(ino);
        }
        return true;
    }

    /// Saves the folder's listing soon: many changes in a row share one write.
    void scheduleSave(fuse_ino_t dirIno)
    {
        // A timer already running is not started anew, so a steady stream of changes cannot put
        // the save off: it comes 500 ms after the first one.
        unsaved.insert(dirIno);
        if (!saveTimer.isActive())
            saveTimer.start();
    }

    void saveUnsaved()
    {
        // The set is moved out before the saves start, and clear() gives the moved-from set a
        // defined, empty state.
        const std::set<fuse_ino_t> dirs = std::move(unsaved);
        unsaved.clear();
        for (fuse_ino_t d : dirs)
            saveListing(d);
    }

    void saveListing(fuse_ino_t dirIno)
    {
        SavedListing saved;
        QString path;
        {
            std::lock_guard lock(m);
            NodePtr dir = node(dirIno);
            // A folder that was not listed is not saved: the file would say that the folder is
            // empty, and the next mount would answer from it.
            if (!dir || !dir->listed)
                return;
            path = listingPath(*dir);
            saved.fetchedMs = dir->listedAtMs;
            saved.entries.reserve(qsizetype(dir->children.size()));
            for (fuse_ino_t c : dir->children)
                if (NodePtr n = node(c); n && n->entry.id > 0)
                    saved.entries.append(n->entry);
        }
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a crash or a
        // full disk leaves the earlier listing as it was. Encoding and writing happen after m is
        // released, so requests do not wait for the disk.
        QSaveFile out(path);
        const QByteArray bytes = saved.encode();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            qCWarning(lcMount) << "listing not saved";
    }

    /// Every page of the folder's listing. Throws BackendError.
    QCoro::Task<QList<MountEntry>> fetchAll(Json query)
    {
        QList<MountEntry> out;
        // Appends one page's entries to `out` and returns the number of the last page; an answer
        // without that number counts as a single page.
        auto readPage = [&out](const QString &text) -> qint64 {
            const Json doc = parseJson(text.toUtf8());
            const Json *data = doc.is_object() && doc.contains("data") ? &doc["data"] : nullptr;
            // A page without its data array fails the whole fetch. Taken as an empty page, it
            // would make merge remove the entries from the folder.
            if (!data || !data->is_array())
                throw std::runtime_error("listing without data");
            for (const Json &j : *data) {
                // One entry that cannot be read is left out with a warning, so the rest of the
                // folder stays usable.
                try {
                    out.append(MountEntry::fromEntry(FileEntry::fromJson(j)));
                } catch (const std::exception &e) {
                    qCWarning(lcMount) << "entry skipped:" << e.what();
                }
            }
            const auto last = doc.find("last_page");
            return last != doc.end() && last->is_number_integer() ? last->get<qint64>() : 1;
        };
        // The first page is awaited alone because it tells how many there are. The others go out
        // in groups of four: with 10 pages, 2 to 5 together, then 6 to 9, then 10.
        query["page"] = std::string("1");
        const QString first = co_await api->loadEntries(query);
        const qint64 lastPage = std::min<qint64>(readPage(first), maxPages);
        for (qint64 page = 2; page <= lastPage; page += parallelPages) {
            std::vector<QCoro::Task<QString>> running;
            for (qint64 p = page; p < page + parallelPages && p <= lastPage; ++p) {
                Json q = query;
                q["page"] = std::to_string(p);
                running.push_back(api->loadEntries(q));
            }
            // Awaited in page order, so the entries stay in the backend's order whichever answer
            // arrives first.
            for (auto &t : running) {
                const QString text = co_await t;
                readPage(text);
            }
        }
        co_return out;
    }

    /// Makes sure the folder is listed, then calls `done` (0 or an errno) on this thread.
    void ensureListed(fuse_ino_t dirIno, std::function<void(int)> done)
    {
        bool start = false;
        bool listed = false;
        bool stale = false;
        {
            std::lock_guard lock(m);
            NodePtr dir = node(dirIno);
            // `done` is called with m held here, so a callback must not take m when it is given an
            // error. Those of lookup and opendir only send a reply in that case.
            if (!dir || !dir->isDir()) {
                done(ENOTDIR);
                return;
            }
            listed = dir->listed;
            if (listed) {
                stale = nowMs() - dir->listedAtMs > options.refreshAfterMs;
            } else {
                // The first caller starts the fetch and later ones just wait. `start` has to be
                // read before `fetching` is set in the next line, or nobody would start it.
                dir->listWaiters.push_back(std::move(done));
                start = !dir->fetching;
                dir->fetching = true;
            }
        }
        if (listed) {
            // A stale listing answers at once and the fetch follows; what it finds reaches the
            // kernel through the notices of merge.
            done(0);
            if (stale)
                refresh(dirIno);
            return;
        }
        if (!start)
            return;
        // A listing saved by an earlier mount answers at once, and is fetched again in
        // the background: others may have changed the folder since.
        QString path;
        {
            std::lock_guard lock(m);
            path = listingPath(*node(dirIno));
        }
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            if (auto saved = SavedListing::decode(f.readAll())) {
                merge(dirIno, saved->entries, saved->fetchedMs);
                std::vector<std::function<void(int)>> waiting;
                {
                    std::lock_guard lock(m);
                    NodePtr dir = node(dirIno);
                    waiting.swap(dir->listWaiters);
                    // Has to be cleared before refresh() is called below, since refresh() returns
                    // without a fetch while it is set.
                    dir->fetching = false;
                    dir->fromDisk = true;
                }
                // Started first, so that lookups of names the saved listing lacks wait for it.
                refresh(dirIno);
                for (auto &w : waiting)
                    w(0);
                return;
            }
        }
        // There was no saved listing, or it could not be decoded. The waiters stay in the list
        // until finishListing gives them the result of this fetch.
        fetchInto(dirIno, true);
    }

    // Ends a folder's first fetch. After a failure `listed` is still false, so the waiters get the
    // errno and the next request for the folder starts a new fetch.
    void finishListing(fuse_ino_t dirIno, int err)
    {
        std::vector<std::function<void(int)>> waiting;
        {
            std::lock_guard lock(m);
            if (NodePtr dir = node(dirIno)) {
                waiting.swap(dir->listWaiters);
                dir->fetching = false;
            }
        }
        for (auto &w : waiting)
            w(err);
    }

    /// Fetches the folder's listing again in the background.
    void refresh(fuse_ino_t dirIno)
    {
        {
            std::lock_guard lock(m);
            NodePtr dir = node(dirIno);
            if (!dir || dir->fetching)
                return;
            dir->fetching = true;
        }
        fetchInto(dirIno, false);
    }

    // Fetches and merges one listing. `first` says who is waiting: listWaiters, which get an
    // errno, or refreshWaiters, which look at the tree again. The callers do not await the task,
    // so backend errors are dealt with inside it.
    QCoro::Task<> fetchInto(fuse_ino_t dirIno, bool first)
    {
        // The object can be destroyed while the coroutine is suspended, and State goes with it.
        // `alive` is therefore tested after the wait, before any member is used.
        QPointer<DriveMount> alive(self);
        int err = 0;
        try {
            // Attempts 0, 1 and 2 pass the change count and can be refused by merge. Attempt 3
            // passes none and is accepted, so a folder that changes all the time cannot keep the
            // loop running.
            for (int attempt = 0;; ++attempt) {
                Json query;
                quint64 changes = 0;
                {
                    std::lock_guard lock(m);
                    NodePtr dir = node(dirIno);
                    if (!dir)
                        co_return;
                    query = listingQuery(*dir);
                    changes = dir->localChanges;
                }
                // Taken before the request, so that the time the fetch itself takes counts towards
                // the listing's age.
                const qint64 started = nowMs();
                QList<MountEntry> entries = co_await fetchAll(query);
                if (!alive)
                    co_return;
                // Changed here meanwhile: this listing may predate the change.
                if (merge(dirIno, entries, started, attempt < 3 ? std::optional<quint64>(changes) : std::nullopt))
                    break;
            }
            {
                std::lock_guard lock(m);
                if (NodePtr dir = node(dirIno))
                    dir->fromDisk = false;
            }
            saveListing(dirIno);
        } catch (const BackendError &e) {
            err = errnoForBackendError(e);
            logInfo(QLatin1String("listing failed: ") + e.message);
        } catch (const std::exception &e) {
            err = EIO;
            logInfo(QLatin1String("listing unreadable: ") + QString::fromUtf8(e.what()));
        }
        if (!alive)
            co_return;
        if (first) {
            finishListing(dirIno, err);
        } else {
            // These waiters also run after a failed refresh and are then answered from the saved
            // listing. They are called without m, since each does a lookup that takes it.
            std::vector<std::function<void()>> waiting;
            {
                std::lock_guard lock(m);
                if (NodePtr dir = node(dirIno)) {
                    dir->fetching = false;
                    waiting.swap(dir->refreshWaiters);
                }
            }
            for (auto &w : waiting)
                w();
        }
    }

    /// The app (or anything else in this process) changed entries: their folders,
    /// and the trash and starred folders, are fetched again now where listed.
    void entriesChanged(const QList<qint64> &ids, qint64 folderId)
    {
        // A notice for a parent in which mkdir is creating a folder uses up one count and ends
        // here, because mkdir puts the new folder into the tree itself. A negative folderId names
        // no folder.
        if (folderId >= 0) {
            if (auto it = ownCreates.find(folderId); it != ownCreates.end()) {
                if (--*it <= 0)
                    ownCreates.erase(it);
                return;
            }
        }
        QList<qint64> others;
        // remove() tests and forgets in one step, so a later change of the same entry made
        // elsewhere is not taken for the mount's own.
        for (qint64 id : ids)
            if (!ownChanges.remove(id))
                others.append(id);
        // Each id named was the mount's own change, so there is nothing to fetch. An empty list
        // does not end here, because the notice may concern just a folder.
        if (others.isEmpty() && !ids.isEmpty())
            return;
        std::set<fuse_ino_t> dirs{trashIno, starredIno};
        {
            std::lock_guard lock(m);
            for (qint64 id : others)
                if (auto it = inoOfId.find(id); it != inoOfId.end())
                    if (NodePtr n = node(it->second))
                        dirs.insert(n->parentIno);
            if (folderId == 0)
                dirs.insert(rootIno);
            else if (folderId > 0)
                if (auto it = inoOfId.find(folderId); it != inoOfId.end())
                    dirs.insert(it->second);
            // Folders that were not listed are taken out: their first lookup or opendir fetches
            // them anyway. erase() returns the next position, so the loop goes on from there.
            for (auto it = dirs.begin(); it != dirs.end();) {
                NodePtr d = node(*it);
                it = d && d->listed ? std::next(it) : dirs.erase(it);
            }
        }
        for (fuse_ino_t d : dirs)
            refresh(d);
    }

    // ---- contents ----

    /// Calls `done` (0 or an errno) once [offset, offset+length) of the file is in the
    /// cache, fetching what is missing and `ahead` blocks more. Any thread.
    void ensureRange(const CachedFilePtr &file, const QString &url, qint64 offset, qint64 length, qint64 ahead,
                     std::function<void(int)> done)
    {
        // Jobs are collected while fm is held and started after it, since a fetcher's callbacks
        // take fm as well.
        std::vector<RangeFetcher::Job> jobs;
        const qint64 size = file->size();
        const qint64 blocks = file->blockCount();
        bool ready = false;
        {
            std::lock_guard lock(fm);
            // The test and the adding of the waiter happen under one lock, which blockReady takes
            // too. A block that arrives in between is thus either seen here or finds the waiter in
            // the list.
            ready = file->hasRange(offset, length);
            if (!ready && done)
                waiters.push_back({file, offset, length, std::move(done)});
            if (size > 0 && offset < size) {
                const qint64 first = offset / BlockCache::blockSize;
                // The block of the range's last byte plus the read-ahead, cut at the end of the
                // file. With 10 blocks, a range that ends in block 3 and 4 blocks ahead give 7; 32
                // ahead give 9. A length of 0 is treated as one byte.
                const qint64 last = std::min(blocks - 1, (std::min(size, offset + std::max<qint64>(length, 1)) - 1)
                                                                 / BlockCache::blockSize
                                                             + ahead);
                auto &flying = inFlight[file.get()];
                if (flying.empty())
                    flying.assign(size_t(blocks), false);
                qint64 runStart = -1;
                // Cuts a run of missing blocks into jobs of at most 16 and ends the run. Blocks 0
                // to 39 become the jobs 0-15, 16-31 and 32-39; a job's last block is inclusive.
                auto flush = [&](qint64 endExclusive) {
                    if (runStart < 0)
                        return;
                    for (qint64 s = runStart; s < endExclusive; s += maxJobBlocks)
                        jobs.push_back({file, QUrl(url), s, std::min(endExclusive, s + maxJobBlocks) - 1});
                    runStart = -1;
                };
                for (qint64 b = first; b <= last; ++b) {
                    // Blocks that are cached or already asked for are not requested again and end
                    // the current run. A waiter added above is still served when a block asked for
                    // by another read arrives.
                    const bool need = !flying[size_t(b)] && !file->hasBlock(b);
                    if (need) {
                        flying[size_t(b)] = true;
                        if (runStart < 0)
                            runStart = b;
                    } else {
                        flush(b);
                    }
                }
                flush(last + 1);
            }
        }
        // `done` is empty when read() only wants the window filled. Otherwise it is called here,
        // without fm, as it may send a reply or copy a whole file.
        if (ready && done)
            done(0);
        for (auto &j : jobs)
            fetchers[nextFetcher++ % fetchers.size()]->start(std::move(j));
    }

    // Called by a fetcher for each block it has stored. It clears the block's flag and takes out
    // the waiters whose whole range is now present; a waiter that needs three blocks stays until
    // the third one arrives. The callbacks run after fm is released.
    void blockReady(const CachedFilePtr &file, qint64 block)
    {
        cache->added(BlockCache::blockSize);
        std::vector<std::function<void(int)>> ready;
        {
            std::lock_guard lock(fm);
            if (auto it = inFlight.find(file.get()); it != inFlight.end() && block < qint64(it->second.size()))
                it->second[size_t(block)] = false;
            for (auto it = waiters.begin(); it != waiters.end();) {
                if (it->file == file && file->hasRange(it->offset, it->length)) {
                    ready.push_back(std::move(it->done));
                    it = waiters.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto &r : ready)
            r(0);
    }

    // `first` and `last` are inclusive block numbers. Their flags are cleared so that a later read
    // asks for them again, and waiters that needed them are failed.
    void fetchFailed(const CachedFilePtr &file, qint64 first, qint64 last, int error)
    {
        std::vector<std::function<void(int)>> failedWaiters;
        {
            std::lock_guard lock(fm);
            if (auto it = inFlight.find(file.get()); it != inFlight.end())
                for (qint64 b = first; b <= last && b < qint64(it->second.size()); ++b)
                    it->second[size_t(b)] = false;
            const qint64 from = first * BlockCache::blockSize;
            const qint64 to = (last + 1) * BlockCache::blockSize;
            for (auto it = waiters.begin(); it != waiters.end();) {
                // A waiter fails only if its range overlaps the failed blocks and is still
                // incomplete. If blocks 4 and 5 failed, a read that ends exactly where block 4
                // begins goes on waiting for its own blocks.
                if (it->file == file && it->offset < to && it->offset + it->length > from
                    && !file->hasRange(it->offset, it->length)) {
                    failedWaiters.push_back(std::move(it->done));
                    it = waiters.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto &f : failedWaiters)
            f(error);
    }

    /// A local copy that holds this version's content with no request: the offline
    /// store's or the preview cache's. -1 when there is none.
    int localCopy(const MountEntry &e) const
    {
        // Opens first and checks the open descriptor, so the file that was checked is the one
        // returned. It must be a regular file of exactly the entry's size. The caller owns the
        // descriptor and closes it.
        auto openIfSame = [&e](const QString &path) -> int {
            const QByteArray p = QFile::encodeName(path);
            const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return -1;
            struct stat st{};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == e.size)
                return fd;
            ::close(fd);
            return -1;
        };
        const FileEntry fe = e.toFileEntry();
        if (!options.offlineFolder.isEmpty() && OfflinedEntries::hasStoredName(fe)) {
            // A name that holds a slash would lead out of the offline folder, so such a copy is
            // not used and the search goes on with the preview cache.
            const QString name = OfflinedEntries::localName(fe);
            if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
                if (int fd = openIfSame(options.offlineFolder + QLatin1Char('/') + name); fd >= 0)
                    return fd;
        }
        // A preview's copy is of one version of the entry (its path says which).
        if (const auto copy = options.previewCache.existingCopy(fe))
            if (int fd = openIfSame(*copy); fd >= 0)
                return fd;
        return -1;
    }

    /// Copies the entry's whole content to a new file at `path` (from a local copy, else
    /// through the cache, fetching what is missing), then calls `done` with 0 or an errno.
    void stageContent(const MountEntry &e, const QString &path, std::function<void(int)> done)
    {
        // With a local copy, `done` runs before this returns; with content to fetch it can run
        // later on a fetch thread. Callers have to be ready for both.
        if (const int fd = localCopy(e); fd >= 0) {
            const bool copied = copyToNewFile(fd, e.size, path);
            ::close(fd);
            done(copied ? 0 : EIO);
            return;
        }
        CachedFilePtr file = cache->open(e.versionKey(), e.size);
        if (!file) {
            done(EIO);
            return;
        }
        QString url;
        {
            std::lock_guard lock(m);
            url = downloadUrl(e.hash);
        }
        // The range is the whole file, with nothing ahead of it. Capturing `file` keeps the cached
        // content alive until the copy is made, whichever thread the callback runs on.
        ensureRange(file, url, 0, e.size, 0, [file, path, size = e.size, done = std::move(done)](int err) {
            if (err) {
                done(err);
                return;
            }
            const CachedFile::Lease lease(*file);
            done(lease.fd() < 0 || !copyToNewFile(lease.fd(), size, path) ? EIO : 0);
        });
    }

    // ---- staging and uploads ----

    /// A new staging file named `name` (the upload's name is the file's). With records in
    /// attributes, in the first of the kept folders w0, w1, … holding no file of that name:
    /// a folder and a record file made and deleted for each file cost the file system more
    /// than a small file's upload (each new inode searched past the recently deleted ones).
    QString newStagingPath(const QString &name)
    {
        QString safe = name;
        // The upload is named after the staged file, so the name is changed as little as possible.
        // A slash becomes the similar character U+2215 and NUL is removed, as neither can be part
        // of a file name; empty, "." and ".." cannot name a file at all.
        safe.replace(QLatin1Char('/'), QChar(0x2215));
        safe.remove(QChar(0));
        if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
            safe = QStringLiteral("file");
        std::lock_guard lock(stagingM);
        if (!recordsInAttributes) {
            // Without attributes each staged file gets a folder of its own, named by time and
            // serial number. The serial keeps apart two files staged in the same millisecond.
            const QString dir = QStringLiteral("%1/%2-%3").arg(options.stagingFolder).arg(nowMs()).arg(++stagingSerial);
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return dir + QLatin1Char('/') + safe;
        }
        // Two files named a.txt staged at the same time become w0/a.txt and w1/a.txt. The loop
        // ends because a folder with a higher number has no such file sooner or later.
        for (int k = 0;; ++k) {
            const QString dir = QStringLiteral("%1/w%2").arg(options.stagingFolder).arg(k);
            // A number not used yet in this run. The folder may exist from an earlier run, which
            // mkpath accepts; its permissions are set again either way.
            if (k >= stagingFolders) {
                QDir().mkpath(dir);
                QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                stagingFolders = k + 1;
            }
            const QString path = dir + QLatin1Char('/') + safe;
            // The caller creates the file after this returns, so another thread could be given the
            // same path before it exists: the set closes that gap. The test on disk finds files
            // left by an earlier run.
            if (stagingTaken.contains(path) || QFileInfo::exists(path))
                continue;
            stagingTaken.insert(path);
            return path;
        }
    }

    /// A staged file gone (uploaded, deleted or moved): its path may be handed out again.
    void dropStagingPath(const QString &path)
    {
        if (path.isEmpty())
            return;
        std::lock_guard lock(stagingM);
        stagingTaken.remove(path);
        // A folder of the file's own (without attributes, or staged by an earlier version)
        // goes with it; the kept ones stay.
        const QFileInfo dir(QFileInfo(path).absolutePath());
        // rmdir removes only an empty folder, so one that still holds a file stays even when this
        // condition applies to it.
        if (!recordsInAttributes || !dir.fileName().startsWith(QLatin1Char('w')))
            QDir().rmdir(dir.absoluteFilePath());
    }

    /// The upload's parent folder id, none for the root.
    std::optional<QString> uploadParent(const Node &n) const // m held
    {
        // An edited entry goes back to its own parent, whatever folder it was opened through, for
        // example the starred one. A new file has no entry yet and goes to the folder it was
        // created in.
        if (n.entry.id > 0)
            return n.entry.parentId > 0 ? std::optional<QString>(QString::number(n.entry.parentId)) : std::nullopt;
        NodePtr p = node(n.parentIno);
        if (p && p->kind == Kind::folder)
            return QString::number(p->entry.id);
        return std::nullopt;
    }

    // Hands a node's staged file to the transfer queue and writes a record of it first. Runs on
    // the object's thread, posted there by release() and truncateByPath().
    QCoro::Task<> startUpload(fuse_ino_t ino)
    {
        QPointer<DriveMount> alive(self);
        if (!queue)
            co_return;
        UploadRecord rec;
        std::optional<QString> parent;
        QString name;
        {
            std::lock_guard lock(m);
            NodePtr n = node(ino);
            // Checked again because time has passed since the call was posted. If someone has
            // opened the file for writing meanwhile, nothing is sent now and that writer's release
            // posts a new upload.
            if (!n || !n->dirty || n->writers > 0 || n->stagedPath.isEmpty())
                co_return;
            n->dirty = false;
            n->uploading = true;
            rec.ino = ino;
            rec.path = n->stagedPath;
            rec.replacesId = n->entry.id;
            parent = uploadParent(*n);
            name = n->localName;
        }
        // The record lets the next start finish what a crash cut short.
        Json r = Json::object();
        r["path"] = toStd(rec.path);
        // Null stands for the root. resumeRecord accepts only a string here, so null leads it to
        // the root as well.
        r["parentId"] = parent ? Json(toStd(*parent)) : Json();
        r["replacesId"] = rec.replacesId;
        if (recordsInAttributes) {
            const QByteArray p = QFile::encodeName(rec.path);
            const QByteArray text = dumpJson(r);
            if (::setxattr(p.constData(), recordAttribute, text.constData(), size_t(text.size()), 0) != 0)
                logInfo(QLatin1String("upload record not written: ") + statusText(errno));
        } else {
            // The record lies beside the file's folder and carries its name: the file
            // staging/123-1/a.txt has the record staging/123-1.json. resumeStaged gets the folder
            // back by taking the ending off.
            rec.recordPath = QFileInfo(rec.path).absolutePath() + QStringLiteral(".json");
            // Whole or absent after a crash (renamed into place); not synced to disk
            // for each file, which would cost more than the upload of a small one.
            QFile out(rec.recordPath + QStringLiteral(".new"));
            if (out.open(QIODevice::WriteOnly) && out.write(dumpJson(r)) > 0) {
                // Closed before the rename, so that the buffered bytes are in the file when it
                // gets its final name.
                out.close();
                ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(rec.recordPath).constData());
            }
        }
        FileUpload upload(rec.path, parent);
        if (!upload.fingerprint())
            co_return;
        rec.key = *upload.fingerprint();
        rec.name = upload.fileName();
        // Entered before addUpload is awaited, since transferChanged can come during that wait and
        // checkUpload looks the key up here. The call to checkUpload at the end covers a transfer
        // that is complete by then.
        uploads[rec.key] = rec;
        co_await queue->addUpload(upload);
        if (!alive)
            co_return;
        checkUpload(rec.key);
    }

    // Called for each change of a transfer in the queue, including those the mount did not start;
    // their keys are not in `uploads` and are passed over. Only a completed transfer that carries
    // its new entry goes further.
    void checkUpload(const QString &key)
    {
        auto it = uploads.find(key);
        if (it == uploads.end() || !queue)
            return;
        const FileTransferPtr t = queue->transfer(key);
        if (!t || t->status != TransferQueueStatus::completed || !t->fileEntry)
            return;
        if (it->second.finishing)
            return;
        it->second.finishing = true;
        finishUpload(it->second, MountEntry::fromEntry(*t->fileEntry));
    }

    // Gives the node the entry that the upload created. The inode and the local name stay the
    // same, so programs and the kernel go on with the file they know.
    void settleUpload(const UploadRecord &rec, const MountEntry &created)
    {
        bool adopt = false;
        fuse_ino_t parentIno = 0;
        {
            std::lock_guard lock(m);
            NodePtr n = rec.ino ? node(rec.ino) : nullptr;
            if (n) {
                if (n->entry.id > 0 && n->entry.id != created.id)
                    inoOfId.erase(n->entry.id);
                const QString local = n->localName;
                n->entry = created;
                n->localName = local;
                inoOfId[created.id] = n->ino;
                n->uploading = false;
                parentIno = n->parentIno;
                // A listing fetched before this moment may lack the new entry. The higher count
                // makes merge refuse it and fetch again.
                if (NodePtr dir = node(parentIno))
                    ++dir->localChanges;
                // The uploaded file is given to the cache only if the node still uses that very
                // file and nothing has been written since the upload began. Otherwise the node has
                // newer content, which stays staged.
                if (n->stagedPath == rec.path && !n->dirty && n->writers == 0) {
                    n->stagedPath.clear();
                    adopt = true;
                }
            }
        }
        // The uploaded content becomes the cached copy of the new version.
        if (adopt)
            ::removexattr(QFile::encodeName(rec.path).constData(), recordAttribute);
        if (!(adopt && cache->adopt(created.versionKey(), rec.path, created.size)))
            QFile::remove(rec.path);
        dropStagingPath(rec.path);
        if (rec.ino) {
            // Size and times now come from the entry instead of the staged file, so the kernel has
            // to drop the attributes it holds.
            notice(rec.ino);
            if (parentIno)
                scheduleSave(parentIno);
        }
    }

    // Takes its arguments by value because the record in `uploads` is erased while this coroutine
    // still uses it. The old version is deleted before the node is settled, and uploadAcknowledged
    // comes last.
    QCoro::Task<> finishUpload(UploadRecord rec, MountEntry created)
    {
        QPointer<DriveMount> alive(self);
        QFile::remove(rec.recordPath);
        // The old version goes to the trash, as the app's delete does.
        if (rec.replacesId > 0 && rec.replacesId != created.id) {
            // Marked before the request, as the change notice can arrive before the answer. The
            // mark is removed afterwards in case no notice used it up.
            ownChanges.insert(rec.replacesId);
            try {
                co_await api->deleteFiles(oneId(rec.replacesId), false);
            } catch (const BackendError &e) {
                // A failed delete does not undo the upload: the new version is settled all the
                // same, and the old one stays on the backend.
                logInfo(QLatin1String("replaced version not deleted: ") + e.message);
            }
            ownChanges.remove(rec.replacesId);
            if (!alive)
                co_return;
        }
        settleUpload(rec, created);
        // Counted as on its way until here: the replaced version is gone too.
        uploads.erase(rec.key);
        Q_EMIT self->uploadAcknowledged(created.id);
    }

    /// Sends again the mount's uploads that failed, once the backend may be back.
    void retryFailedUploads()
    {
        // Called by retryTimer. Only transfers in the error state are started again; paused ones
        // are left as they are.
        if (!queue)
            return;
        for (const auto &[key, rec] : uploads) {
            const FileTransferPtr t = queue->transfer(key);
            if (t && t->status == TransferQueueStatus::error)
                queue->resumeTransfer(key, true);
        }
    }

    /// Uploads a crash left behind: restored by the queue, or queued again here.
    void resumeStaged()
    {
        // Records of files in folders of their own (and where attributes are missing).
        const auto records = QDir(options.stagingFolder).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
        for (const QFileInfo &fi : records) {
            QFile f(fi.absoluteFilePath());
            // A record is a path and two ids, so a file above 64 KiB cannot be one and is not
            // read.
            if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
                continue;
            // Only a file of the staging folder is sent: the record is outside input.
            const QString stagedDir = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
            resumeRecord(f.readAll(), stagedDir, fi.absoluteFilePath());
        }
        // Records in the staged files' attributes, in the kept folders. A file without one
        // was never closed: it is not sent, as before.
        const auto folders = QDir(options.stagingFolder).entryInfoList({QStringLiteral("w*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &dir : folders) {
            if (dir.isSymLink())
                continue;
            // Hidden files are included because a staged file carries the name the user gave it,
            // which may begin with a dot.
            for (const QFileInfo &fi : QDir(dir.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
                char text[4096];
                const ssize_t n = ::getxattr(QFile::encodeName(fi.absoluteFilePath()).constData(), recordAttribute, text,
                                             sizeof text);
                if (n > 0)
                    resumeRecord(QByteArray(text, qsizetype(n)), dir.absoluteFilePath(), {});
            }
        }
    }

    /// One upload a crash left behind: `text` is its record, the staged file must be a
    /// regular file of `stagedDir`; `recordPath` is the record's own file, if it has one.
    void resumeRecord(const QByteArray &text, const QString &stagedDir, const QString &recordPath)
    {
        Json r;
        try {
            r = parseJson(text);
        } catch (const std::exception &) {
            return;
        }
        if (!r.is_object() || !r.contains("path") || !r["path"].is_string())
            return;
        UploadRecord rec;
        rec.recordPath = recordPath;
        rec.path = toQt(r["path"].get<std::string>());
        const QFileInfo staged(rec.path);
        // The path in the record must lie directly in the folder the record belongs to and name an
        // existing regular file. If not, nothing is sent, and a record file is deleted so that it
        // is not looked at again.
        if (staged.absolutePath() != stagedDir || !staged.isFile() || staged.isSymLink()) {
            if (!recordPath.isEmpty())
                QFile::remove(recordPath);
            return;
        }
        rec.replacesId = r.contains("replacesId") && r["replacesId"].is_number_integer()
                             ? r["replacesId"].get<qint64>()
                             : 0;
        std::optional<QString> parent;
        if (r.contains("parentId") && r["parentId"].is_string())
            parent = toQt(r["parentId"].get<std::string>());
        FileUpload upload(rec.path, parent);
        if (!upload.fingerprint())
            return;
        rec.key = *upload.fingerprint();
        rec.name = upload.fileName();
        uploads[rec.key] = rec;
        // The queue may have restored this transfer by itself. It is added only when the queue
        // does not know the key, and resumed only when it stands in error or is paused.
        const FileTransferPtr t = queue->transfer(rec.key);
        if (!t) {
            queue->addUpload(upload);
        } else if (t->status == TransferQueueStatus::error || t->status == TransferQueueStatus::paused) {
            queue->resumeTransfer(rec.key, true);
        }
        // The transfer may have been completed before this run, in which case no further signal
        // need come; looking at it once here finishes it.
        checkUpload(rec.key);
    }
};

QString DriveMount::sharesFolderName() { return QStringLiteral("اشتراک گذاری ها"); }
QString DriveMount::starredFolderName() { return QStringLiteral("ستاره شده"); }
QString DriveMount::trashFolderName() { return QStringLiteral("زباله دان"); }
QString DriveMount::defaultMountPoint() { return QDir::homePath() + QStringLiteral("/Abrinak"); }

// Makes sure the folder belongs to this user alone. Check and permission change go through one
// open descriptor, so both concern the same folder. An existing folder with mode 0755 is narrowed
// to 0700; one with 0775 is refused, since its group could already have written into it.
bool DriveMount::ensurePrivateFolder(const QString &path, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Cannot create %1: %2").arg(path, statusText(errno));
        return false;
    }
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    // Writable by others at any time means others may have put things inside.
    const bool ours = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
                      && (st.st_mode & 0022) == 0 && ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0)
        ::close(fd);
    if (!ours && error)
        *error = QStringLiteral("%1 is not a private folder of this user's own.").arg(path);
    return ours;
}

bool DriveMount::cleanStaleMount(const QString &dir, QString *error)
{
    const QByteArray p = QFile::encodeName(dir);
    struct stat st{};
    // stat on a mount point whose FUSE process has ended fails with ENOTCONN or ECONNABORTED.
    // Success means there is nothing to take away, and a folder that does not exist yet is made
    // later by start().
    if (::stat(p.constData(), &st) == 0)
        return true;
    if (errno == ENOENT)
        return true;
    if (errno != ENOTCONN && errno != ECONNABORTED) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(dir, statusText(errno));
        return false;
    }
    qCInfo(lcMount) << "taking away a mount left by a process that ended";
    // -z detaches the mount at once even if programs still have files open in it; a plain unmount
    // would fail as busy.
    QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), dir});
    // Judged by a second stat instead of the exit status of fusermount3: what matters is whether
    // the folder can be used again.
    if (::stat(p.constData(), &st) != 0 && (errno == ENOTCONN || errno == ECONNABORTED)) {
        if (error)
            *error = QStringLiteral("A mount left by an ended process at %1 cannot be taken away: %2")
                         .arg(dir, statusText(errno));
        return false;
    }
    return true;
}

// ---- the file system's requests ----

struct MountOps
{
    // The request's user data is the State pointer that start() gave to fuse_session_new.
    static DriveMount::State *st(fuse_req_t req) { return static_cast<DriveMount::State *>(fuse_req_userdata(req)); }

    /// Counts `h` as held by the kernel (before the answer that hands it over: its
    /// release may come at once) or, after its release or a failed answer, no longer.
    template <class H>
    static void hold(fuse_req_t req, H *h, bool held)
    {
        auto *s = st(req);
        std::lock_guard lock(s->hm);
        // Picks the set by the type of handle at compile time. What is still in the sets after the
        // unmount is deleted by stop(), so a handle must be taken out before it is deleted
        // anywhere else.
        auto &open = [s]() -> std::unordered_set<H *> & {
            if constexpr (std::is_same_v<H, Handle>)
                return s->openFiles;
            else
                return s->openDirs;
        }();
        if (held)
            open.insert(h);
        else
            open.erase(h);
    }

    /// Runs `f` on the core's thread; the request is answered there.
    static void toCore(DriveMount::State *s, std::function<void()> f)
    {
        // Counted before the call is posted, so stop() also sees requests that still wait in the
        // event queue. The count falls as soon as `f` returns; work that goes on after that, such
        // as a coroutine at its first wait, needs a count of its own.
        ++s->deferred;
        QMetaObject::invokeMethod(
            s->self,
            [s, f = std::move(f)] {
                f();
                --s->deferred;
            },
            Qt::QueuedConnection);
    }

    static void init(void *userdata, fuse_conn_info *conn)
    {
        Q_UNUSED(userdata);
        conn->max_readahead = 4 * 1024 * 1024;
        conn->max_write = 1024 * 1024;
        // A feature is asked for only when the kernel offers it in `capable`.
        if (conn->capable & FUSE_CAP_READDIRPLUS)
            conn->want |= FUSE_CAP_READDIRPLUS;
        // With the automatic mode off, the kernel reads folders with readdirplus each time.
        // Attributes then come along with the names and spare a lookup for each entry.
        conn->want &= ~unsigned(FUSE_CAP_READDIRPLUS_AUTO);
        if (conn->capable & FUSE_CAP_ASYNC_READ)
            conn->want |= FUSE_CAP_ASYNC_READ;
        if (conn->capable & FUSE_CAP_SPLICE_WRITE)
            conn->want |= FUSE_CAP_SPLICE_WRITE;
        // O_TRUNC comes with the open, not as a truncate of its own before it (which
        // would upload an empty version first).
        if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC)
            conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    }

    static void replyLookup(DriveMount::State *s, fuse_req_t req, fuse_ino_t parent, const QString &name)
    {
        // A unique_lock, so that m can be released before the reply: the kernel may send its next
        // request at once, and that one needs m as well.
        std::unique_lock lock(s->m);
        NodePtr dir = s->node(parent);
        const fuse_ino_t ino = dir ? dir->byName.value(name) : 0;
        NodePtr n = ino ? s->node(ino) : nullptr;
        if (!n) {
            lock.unlock();
            // A name that is not there: the kernel may remember that for a while.
            fuse_entry_param e{};
            // An entry with inode 0 and a timeout tells the kernel that the name does not exist.
            // One second instead of the 60 for existing names lets a file added elsewhere be found
            // soon.
            e.entry_timeout = 1.0;
            fuse_reply_entry(req, &e);
            return;
        }
        const fuse_entry_param e = s->entryOf(*n);
        lock.unlock();
        fuse_reply_entry(req, &e);
    }

    static void lookup(fuse_req_t req, fuse_ino_t parent, const char *cname)
    {
        auto *s = st(req);
        const QString name = QString::fromUtf8(cname);
        bool listed = false;
        bool stale = false;
        {
            std::lock_guard lock(s->m);
            NodePtr dir = s->node(parent);
            if (!dir || !dir->isDir()) {
                fuse_reply_err(req, ENOTDIR);
                return;
            }
            listed = dir->listed;
            stale = listed && nowMs() - dir->listedAtMs > s->options.refreshAfterMs;
            if (listed && dir->fetching && dir->fromDisk && !dir->byName.contains(name)) {
                // A name the saved listing lacks may be in the listing on its way.
                ++s->deferred;
                dir->refreshWaiters.push_back([s, req, parent, name] {
                    replyLookup(s, req, parent, name);
                    --s->deferred;
                });
                return;
            }
        }
        // Answered at once from the tree, even from a stale listing; the refresh is posted
        // afterwards and does not hold up the program.
        if (listed) {
            replyLookup(s, req, parent, name);
            if (stale)
                toCore(s, [s, parent] { s->refresh(parent); });
            return;
        }
        toCore(s, [s, req, parent, name] {
            // A count beside the one toCore keeps: ensureListed may return long before it calls
            // back, and the request is still unanswered then.
            ++s->deferred;
            s->ensureListed(parent, [s, req, parent, name](int err) {
                if (err) {
                    fuse_reply_err(req, err);
                } else {
                    std::unique_lock lock(s->m);
                    NodePtr dir = s->node(parent);
                    // The same test as at the start of lookup. ensureListed may just have answered
                    // from a listing saved on disk, with the real one still on its way, so a
                    // missing name is not final yet.
                    if (dir && dir->fetching && dir->fromDisk && !dir->byName.contains(name)) {
                        ++s->deferred;
                        dir->refreshWaiters.push_back([s, req, parent, name] {
                            replyLookup(s, req, parent, name);
                            --s->deferred;
                        });
                    } else {
                        lock.unlock();
                        replyLookup(s, req, parent, name);
                    }
                }
                --s->deferred;
            });
        });
    }

    // The kernel's references are not counted, because nodes stay in the tree for the whole mount.
    // The request must still be ended, and forget takes no other reply than this one.
    static void forget(fuse_req_t req, fuse_ino_t, uint64_t) { fuse_reply_none(req); }
    static void forgetMulti(fuse_req_t req, size_t, fuse_forget_data *) { fuse_reply_none(req); }

    // Answers from the tree without a request to the backend. setattr ends here too, to send the
    // attributes as they are after its change.
    static void getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info *)
    {
        auto *s = st(req);
        std::unique_lock lock(s->m);
        NodePtr n = s->node(ino);
        if (!n) {
            lock.unlock();
            fuse_reply_err(req, ENOENT);
            return;
        }
        const struct stat a = s->attrOf(*n);
        lock.unlock();
        fuse_reply_attr(req, &a, cacheSeconds);
    }

    static void opendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info *fi)
    {
        auto *s = st(req);
        // `fi` is copied because libfuse's own structure is valid only during the call, while this
        // may run later on the object's thread once the listing is there.
        auto answer = [s, req, ino, fi_copy = *fi](int err) mutable {
            if (err) {
                fuse_reply_err(req, err);
                return;
            }
            auto *h = new DirHandle;
            {
                std::lock_guard lock(s->m);
                NodePtr dir = s->node(ino);
                if (!dir) {
                    delete h;
                    fuse_reply_err(req, ENOENT);
                    return;
                }
                h->items.reserve(dir->children.size() + 2);
                h->items.push_back({QByteArray("."), ino, s->attrOf(*dir)});
                struct stat up = s->attrOf(*dir);
                // The root is its own parent, so its ".." shows the root again. If a parent is not
                // in the tree, the folder's own attributes stand in for it.
                if (NodePtr p = s->node(dir->parentIno))
                    up = s->attrOf(*p);
                h->items.push_back({QByteArray(".."), up.st_ino, up});
                for (fuse_ino_t c : dir->children)
                    if (NodePtr n = s->node(c))
                        h->items.push_back({n->localName.toUtf8(), c, s->attrOf(*n)});
            }
            fi_copy.fh = reinterpret_cast<uint64_t>(h);
            hold(req, h, true);
            // A reply that fails means that the kernel did not take the handle and will send no
            // releasedir for it, so it has to be freed here.
            if (fuse_reply_open(req, &fi_copy) != 0) {
                hold(req, h, false);
                delete h;
            }
        };
        bool listed = false;
        bool stale = false;
        {
            std::lock_guard lock(s->m);
            NodePtr dir = s->node(ino);
            if (!dir || !dir->isDir()) {
                fuse_reply_err(req, dir ? ENOTDIR : ENOENT);
                return;
            }
            listed = dir->listed;
            stale = listed && nowMs() - dir->listedAtMs > s->options.refreshAfterMs;
        }
        if (listed) {
            answer(0);
            if (stale)
                toCore(s, [s, ino] { s->refresh(ino); });
            return;
        }
        toCore(s, [s, ino, answer]() mutable {
            ++s->deferred;
            s->ensureListed(ino, [s, answer](int err) mutable {
                answer(err);
                --s->deferred;
            });
        });
    }

    static void readdirAny(fuse_req_t req, size_t size, off_t off, fuse_file_info *fi, bool plus)
    {
        auto *h = reinterpret_cast<DirHandle *>(fi->fh);
        std::vector<char> buf(size);
        size_t used = 0;
        // Each entry is sent with the index of the next one as its offset. If a buffer ended with
        // item 4, the kernel comes back with offset 5 and the loop starts at item 5.
        for (size_t i = size_t(std::max<off_t>(off, 0)); i < h->items.size(); ++i) {
            const DirHandle::Item &it = h->items[i];
            size_t n;
            if (plus) {
                fuse_entry_param e{};
                e.ino = it.ino;
                e.generation = 1;
                e.attr = it.attr;
                e.attr_timeout = cacheSeconds;
                e.entry_timeout = cacheSeconds;
                // "." and ".." are not looked up: the kernel counts no reference for them.
                if (i < 2)
                    e = fuse_entry_param{}, e.attr = it.attr;
                n = fuse_add_direntry_plus(req, buf.data() + used, size - used, it.name.constData(), &e, off_t(i + 1));
            } else {
                n = fuse_add_direntry(req, buf.data() + used, size - used, it.name.constData(), &it.attr, off_t(i + 1));
            }
            // The add functions return the space an entry needs, even when it does not fit and was
            // not written. More than what is left ends this buffer; the entry comes first in the
            // next one.
            if (n > size - used)
                break;
            used += n;
        }
        // When no items are left, `used` is 0, and the empty reply tells the kernel that the
        // folder has been read to its end.
        fuse_reply_buf(req, buf.data(), used);
    }
    static void readdir(fuse_req_t req, fuse_ino_t, size_t size, off_t off, fuse_file_info *fi)
    {
        readdirAny(req, size, off, fi, false);
    }
    static void readdirplus(fuse_req_t req, fuse_ino_t, size_t size, off_t off, fuse_file_info *fi)
    {
        readdirAny(req, size, off, fi, true);
    }
    static void releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info *fi)
    {
        auto *h = reinterpret_cast<DirHandle *>(fi->fh);
        // Taken out of the open set first, so that stop() cannot come upon a handle that is
        // already deleted.
        hold(req, h, false);
        delete h;
        fuse_reply_err(req, 0);
    }

    /// Opens the file for reading on this thread, or answers with an error.
    static void openForRead(DriveMount::State *s, fuse_req_t req, fuse_ino_t ino, fuse_file_info *fi)
    {
        // Looks for the content in the order staged file, local copy, block cache. The first holds
        // changes the backend lacks, the second needs no request, and the last fetches what is
        // missing as it is read.
        auto h = std::make_unique<Handle>();
        h->ino = ino;
        MountEntry e;
        QString staged;
        {
            std::lock_guard lock(s->m);
            NodePtr n = s->node(ino);
            if (!n || n->isDir()) {
                fuse_reply_err(req, n ? EISDIR : ENOENT);
                return;
            }
            e = n->entry;
            staged = n->stagedPath;
        }
        if (!staged.isEmpty()) {
            h->fd = openFd(staged, O_RDONLY);
        } else if (e.id <= 0) {
            fuse_reply_err(req, ENOENT);
            return;
        } else if ((h->fd = s->localCopy(e)) < 0) {
            h->cache = s->cache->open(e.versionKey(), e.size);
            if (!h->cache) {
                fuse_reply_err(req, EIO);
                return;
            }
            h->hash = e.hash;
            // The same version's pages stay valid in the kernel across opens.
            fi->keep_cache = 1;
        } else {
            // A local copy is of the entry's own version, so pages cached earlier stay right. For
            // a staged file the flag is left alone, as its content can change between two opens.
            fi->keep_cache = 1;
        }
        if (h->fd < 0 && !h->cache) {
            fuse_reply_err(req, EIO);
            return;
        }
        // The handle travels to later requests as a number in `fh`. The unique_ptr gives it up
        // only after the kernel has accepted the open; release() deletes it from then on.
        fi->fh = reinterpret_cast<uint64_t>(h.get());
        hold(req, h.get(), true);
        if (fuse_reply_open(req, fi) == 0)
            h.release();
        else
            hold(req, h.get(), false);
    }

    /// Opens for writing: the staged file, made when missing (from the whole current
    /// content unless it is truncated). Answers on the thread that finishes it.
    static void openForWrite(DriveMount::State *s, fuse_req_t req, fuse_ino_t ino, fuse_file_info fi)
    {
        MountEntry e;
        QString staged;
        QString name;
        {
            std::lock_guard lock(s->m);
            NodePtr n = s->node(ino);
            if (!n || n->isDir()) {
                fuse_reply_err(req, n ? EISDIR : ENOENT);
                return;
            }
            if (n->readOnly()) {
                fuse_reply_err(req, EACCES);
                return;
            }
            e = n->entry;
            name = n->localName;
            if (!n->stagedPath.isEmpty() && n->uploading) {
                // The file being uploaded stays as it is: later writes go to a copy.
                const QString copy = s->newStagingPath(QFileInfo(n->stagedPath).fileName());
                // m stays held during the copy. settleUpload has to take m before it clears
                // `uploading` and gives the file away, so the source cannot disappear halfway.
                if (!QFile::copy(n->stagedPath, copy)) {
                    fuse_reply_err(req, EIO);
                    return;
                }
                n->stagedPath = copy;
            }
            staged = n->stagedPath;
        }
        const bool truncate = fi.flags & O_TRUNC;
        // Holds its own copy of `fi`, because after a fetch it runs on another thread, when the
        // original call has long returned.
        auto finish = [s, req, ino, fi](const QString &path, int err) mutable {
            if (err) {
                fuse_reply_err(req, err);
                return;
            }
            auto h = std::make_unique<Handle>();
            h->ino = ino;
            h->writable = true;
            h->fd = openFd(path, (fi.flags & O_ACCMODE) == O_WRONLY ? O_WRONLY : O_RDWR);
            if (h->fd < 0) {
                fuse_reply_err(req, errno);
                return;
            }
            // Emptied before the node counts a writer: a failure leaves it as it was.
            if ((fi.flags & O_TRUNC) && ::ftruncate(h->fd, 0) != 0) {
                fuse_reply_err(req, errno);
                return;
            }
            {
                std::lock_guard lock(s->m);
                NodePtr n = s->node(ino);
                if (!n) {
                    fuse_reply_err(req, ENOENT);
                    return;
                }
                n->stagedPath = path;
                ++n->writers;
                // Emptying the file is a change by itself: a program that opens with O_TRUNC and
                // closes without writing still causes an upload of the empty file.
                if (fi.flags & O_TRUNC)
                    n->dirty = true;
            }
            fi.fh = reinterpret_cast<uint64_t>(h.get());
            fi.keep_cache = 0;
            hold(req, h.get(), true);
            if (fuse_reply_open(req, &fi) == 0)
                h.release();
            else
                hold(req, h.get(), false);
        };
        if (!staged.isEmpty()) {
            finish(staged, 0);
            return;
        }
        const QString path = s->newStagingPath(name);
        // Nothing has to be fetched when the content is to be dropped, when the backend has none,
        // or when the file is empty; a new empty staged file is enough.
        if (truncate || e.id <= 0 || e.size == 0) {
            const int fd = openFd(path, O_WRONLY | O_CREAT | O_TRUNC);
            if (fd < 0) {
                fuse_reply_err(req, errno);
                return;
            }
            ::close(fd);
            finish(path, 0);
            return;
        }
        // The content may have to come from the network, so the request stays counted until
        // `finish` has answered it.
        ++s->deferred;
        s->stageContent(e, path, [s, path, finish](int err) mutable {
            finish(path, err);
            --s->deferred;
        });
    }

    static void open(fuse_req_t req, fuse_ino_t ino, fuse_file_info *fi)
    {
        auto *s = st(req);
        // A read-only open with O_TRUNC also goes the way of a write, since it changes the content
        // and needs a staged file.
        if ((fi->flags & O_ACCMODE) == O_RDONLY && !(fi->flags & O_TRUNC))
            openForRead(s, req, ino, fi);
        else
            openForWrite(s, req, ino, *fi);
    }

    static void create(fuse_req_t req, fuse_ino_t parent, const char *cname, mode_t, fuse_file_info *fi)
    {
        auto *s = st(req);
        const QString name = QString::fromUtf8(cname);
        fuse_ino_t existing = 0;
        {
            std::lock_guard lock(s->m);
            NodePtr dir = s->node(parent);
            if (!dir || !dir->isDir()) {
                fuse_reply_err(req, ENOENT);
                return;
            }
            // New files go only into the root or a real folder that may be edited. The test on the
            // kind keeps out the fixed folders, which merely show entries that live elsewhere.
            if (dir->readOnly() || (dir->kind != Kind::root && dir->kind != Kind::folder)) {
                fuse_reply_err(req, EACCES);
                return;
            }
            existing = dir->byName.value(name);
        }
        if (existing) {
            if (fi->flags & O_EXCL) {
                fuse_reply_err(req, EEXIST);
                return;
            }
            // An existing file opened for writing from scratch.
            fuse_file_info f = *fi;
            f.flags |= O_TRUNC;
            openWriteThenEntry(s, req, existing, f);
            return;
        }
        const QString path = s->newStagingPath(name);
        auto h = truncatedWriteHandle(path);
        if (!h) {
            fuse_reply_err(req, errno);
            return;
        }
        fuse_entry_param e;
        {
            std::lock_guard lock(s->m);
            NodePtr dir = s->node(parent);
            auto n = std::make_shared<Node>();
            n->ino = s->nextNewIno++;
            n->kind = Kind::file;
            n->parentIno = parent;
            n->localName = name;
            n->entry.name = name;
            n->entry.createdMs = n->entry.updatedMs = nowMs();
            // The backend has given no rights for a file it does not know, so the one who made it
            // gets all of them until settleUpload brings the real entry.
            n->entry.canEdit = n->entry.canDelete = n->entry.canDownload = true;
            n->stagedPath = path;
            // Set from the start, so that a file created and closed without a single write is
            // uploaded too, as an empty one.
            n->dirty = true;
            n->writers = 1;
            s->nodes[n->ino] = n;
            if (dir) {
                dir->children.push_back(n->ino);
                dir->byName.insert(name, n->ino);
                ++dir->localChanges;
            }
            h->ino = n->ino;
            e = s->entryOf(*n);
        }
        replyCreate(req, e, fi, std::move(h));
    }

    /// A write handle on the staged file at `path`, made empty; none (errno set) when it cannot be opened.
    static std::unique_ptr<Handle> truncatedWriteHandle(const QString &path)
    {
        auto h = std::make_unique<Handle>();
        h->writable = true;
        h->fd = openFd(path, O_RDWR | O_CREAT | O_TRUNC);
        // The handle's destructor does not call close() for -1, so it cannot overwrite the errno
        // of the failed open, which the callers report.
        return h->fd < 0 ? nullptr : std::move(h);
    }

    static void replyCreate(fuse_req_t req, const fuse_entry_param &e, fuse_file_info *fi, std::unique_ptr<Handle> h)
    {
        fi->fh = reinterpret_cast<uint64_t>(h.get());
        fi->keep_cache = 0;
        hold(req, h.get(), true);
        if (fuse_reply_create(req, &e, fi) == 0)
            h.release();
        else
            hold(req, h.get(), false);
    }

    /// create() of a name that exists: open it truncated, answer with its entry.
    static void openWriteThenEntry(DriveMount::State *s, fuse_req_t req, fuse_ino_t ino, fuse_file_info fi)
    {
        NodePtr n;
        {
            std::lock_guard lock(s->m);
            n = s->node(ino);
            if (!n || n->isDir() || n->readOnly()) {
                fuse_reply_err(req, !n ? ENOENT : n->isDir() ? EISDIR : EACCES);
                return;
            }
        }
        // While an upload reads the staged file, the new content goes to another path. No copy is
        // made as in openForWrite, since the file starts empty here anyway.
        const QString path = n->stagedPath.isEmpty() || n->uploading ? s->newStagingPath(n->localName) : n->stagedPath;
        auto h = truncatedWriteHandle(path);
        if (!h) {
            fuse_reply_err(req, errno);
            return;
        }
        h->ino = ino;
        fuse_entry_param e;
        {
            std::lock_guard lock(s->m);
            n->stagedPath = path;
            n->dirty = true;
            ++n->writers;
            e = s->entryOf(*n);
        }
        replyCreate(req, e, &fi, std::move(h));
    }

    static void read(fuse_req_t req, fuse_ino_t, size_t size, off_t off, fuse_file_info *fi)
    {
        auto *s = st(req);
        auto *h = reinterpret_cast<Handle *>(fi->fh);
        // Staged files and local copies are complete on disk, so they need neither the cache nor
        // read-ahead.
        if (h->fd >= 0) {
            replyFromFd(req, h->fd, size, off);
            return;
        }
        CachedFilePtr file = h->cache;
        qint64 ahead;
        {
            // The kernel reads ahead with several requests at once, so "in order" means
            // near where the last read ended, not exactly there.
            std::lock_guard lock(h->m);
            const bool sequential = std::abs(off - h->lastEnd) <= 8 * BlockCache::blockSize;
            // A new handle read from the start gets 2, 4, 8, 16 and then 32 blocks ahead. A read
            // more than 8 blocks away from lastEnd sets the window back to 1, so random reads
            // fetch little that is not used.
            h->window = sequential ? std::min(h->window * 2, maxWindowBlocks) : 1;
            // In a sequential run this only moves forward, so a request that arrives out of order
            // does not pull it back. After a jump it starts again from the end of the new read.
            h->lastEnd = std::max<qint64>(sequential ? h->lastEnd : 0, off + qint64(size));
            ahead = h->window;
        }
        QString url;
        {
            std::lock_guard lock(s->m);
            url = s->downloadUrl(h->hash);
        }
        auto answer = [req, file, size, off](int err, bool splice) {
            if (err) {
                fuse_reply_err(req, err);
                return;
            }
            file->lastUsedMs = nowMs();
            // Held until the reply is sent: the descriptor is not closed under it.
            const CachedFile::Lease lease(*file);
            if (lease.fd() < 0) {
                fuse_reply_err(req, EIO);
                return;
            }
            replyFromFd(req, lease.fd(), size, off, splice);
        };
        // All blocks are present: answered on this worker thread without waiting. The read-ahead
        // is asked for after the reply, so it costs the reader no time.
        if (file->hasRange(off, qint64(size))) {
            answer(0, true);
            // Keep the window ahead filled while the reader moves on.
            if (ahead > 1)
                s->ensureRange(file, url, off, qint64(size), ahead, {});
            return;
        }
        ++s->deferred;
        // Answered on the fetch thread, copied: libfuse keeps a splice pipe per thread
        // and frees it at the thread's exit only while the session lives, and a fetch
        // thread (a QThread, whose wait() returns before the thread has quite ended)
        // can outlive the session.
        s->ensureRange(file, url, off, qint64(size), ahead, [s, answer](int err) {
            answer(err, false);
            --s->deferred;
        });
    }

    /// Answers a read straight from a file (spliced into the kernel where it can, or
    /// copied: see read).
    static void replyFromFd(fuse_req_t req, int fd, size_t size, off_t off, bool splice = true)
    {
        if (!splice) {
            // pread can return fewer bytes than asked at the end of the file; the shorter reply is
            // how the program learns of the end.
            std::vector<char> buf(size);
            const ssize_t n = ::pread(fd, buf.data(), size, off);
            if (n < 0)
                fuse_reply_err(req, errno);
            else
                fuse_reply_buf(req, buf.data(), size_t(n));
            return;
        }
        fuse_bufvec bv = FUSE_BUFVEC_INIT(size);
        // FD_SEEK makes libfuse read at `pos` instead of the descriptor's own position, so
        // parallel reads of one descriptor do not disturb each other.
        bv.buf[0].flags = fuse_buf_flags(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
        bv.buf[0].fd = fd;
        bv.buf[0].pos = off;
        fuse_reply_data(req, &bv, FUSE_BUF_SPLICE_MOVE);
    }

    static void write(fuse_req_t req, fuse_ino_t ino, const char *buf, size_t size, off_t off, fuse_file_info *fi)
    {
        auto *s = st(req);
        auto *h = reinterpret_cast<Handle *>(fi->fh);
        if (!h->writable) {
            fuse_reply_err(req, EBADF);
            return;
        }
        size_t done = 0;
        // pwrite may take fewer bytes than given, so the loop goes on after the part written: if
        // 600 of 1000 bytes went out, the next call writes 400 at off + 600. An interrupted call
        // is repeated.
        while (done < size) {
            const ssize_t n = ::pwrite(h->fd, buf + done, size - done, off + off_t(done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fuse_reply_err(req, errno);
                return;
            }
            done += size_t(n);
        }
        {
            std::lock_guard lock(s->m);
            // This is what makes release() upload the file. A program that opens for writing but
            // changes nothing leaves it false and causes no upload.
            if (NodePtr n = s->node(ino))
                n->dirty = true;
        }
        fuse_reply_write(req, done);
    }

    // Sent each time a descriptor is closed, perhaps several times for one open. The upload waits
    // for release(), which comes once after the last of them, so close() does not wait for the
    // network.
    static void flush(fuse_req_t req, fuse_ino_t, fuse_file_info *) { fuse_reply_err(req, 0); }

    // Brings the staged file to the local disk and does not wait for the backend. Handles opened
    // for reading have nothing to write and succeed at once.
    static void fsync(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info *fi)
    {
        auto *h = reinterpret_cast<Handle *>(fi->fh);
        if (h->writable && h->fd >= 0)
            fuse_reply_err(req, (datasync ? ::fdatasync(h->fd) : ::fsync(h->fd)) == 0 ? 0 : errno);
        else
            fuse_reply_err(req, 0);
    }

    static void release(fuse_req_t req, fuse_ino_t ino, fuse_file_info *fi)
    {
        auto *s = st(req);
        auto *h = reinterpret_cast<Handle *>(fi->fh);
        bool upload = false;
        if (h->writable) {
            std::lock_guard lock(s->m);
            if (NodePtr n = s->node(ino)) {
                n->writers = std::max(0, n->writers - 1);
                // With two writers the first release lowers the count to 1 and posts nothing; the
                // second brings it to 0 and posts one upload with the changes of both.
                upload = n->dirty && n->writers == 0;
            }
        }
        hold(req, h, false);
        delete h;
        fuse_reply_err(req, 0);
        if (upload)
            QMetaObject::invokeMethod(s->self, [s, ino] { s->startUpload(ino); }, Qt::QueuedConnection);
    }

    static void setattr(fuse_req_t req, fuse_ino_t ino, struct stat *attr, int toSet, fuse_file_info *fi)
    {
        auto *s = st(req);
        if (toSet & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) {
            fuse_reply_err(req, EPERM);
            return;
        }
        if (!(toSet & FUSE_SET_ATTR_SIZE)) {
            // Times and modes are the backend's: accepted and left as they are.
            getattr(req, ino, fi);
            return;
        }
        const off_t size = attr->st_size;
        auto *h = fi ? reinterpret_cast<Handle *>(fi->fh) : nullptr;
        // With a write handle the staged file is cut through its descriptor. No upload is posted
        // here, since the release of that handle takes care of it.
        if (h && h->writable) {
            if (::ftruncate(h->fd, size) != 0) {
                fuse_reply_err(req, errno);
                return;
            }
            {
                std::lock_guard lock(s->m);
                if (NodePtr n = s->node(ino))
                    n->dirty = true;
            }
            getattr(req, ino, fi);
            return;
        }
        // A truncate by path: staged like an open, written, closed and uploaded.
        fuse_file_info f{};
        // Size 0 is passed on as O_TRUNC, which tells truncateByPath that the old content need not
        // be fetched.
        f.flags = O_WRONLY | (size == 0 ? O_TRUNC : 0);
        ++s->deferred;
        truncateByPath(s, req, ino, size, f);
    }

    static void truncateByPath(DriveMount::State *s, fuse_req_t req, fuse_ino_t ino, off_t size, fuse_file_info f)
    {
        // Reuses the write open with a request of its own to answer; the staged file is
        // then cut and uploaded.
        MountEntry e;
        QString staged;
        QString name;
        {
            std::lock_guard lock(s->m);
            NodePtr n = s->node(ino);
            if (!n || n->isDir() || n->readOnly()) {
                --s->deferred;
                fuse_reply_err(req, !n ? ENOENT : n->isDir() ? EISDIR : EACCES);
                return;
            }
            e = n->entry;
            staged = n->stagedPath;
            name = n->localName;
        }
        // Cuts the staged file, records it in the node and answers. It also ends the request's
        // count that setattr began, so each way through truncateByPath has to reach it or lower
        // the count itself.
        auto cut = [s, req, ino, size](const QString &path, int err) {
            if (!err && ::truncate(QFile::encodeName(path).constData(), size) != 0)
                err = errno;
            if (err) {
                fuse_reply_err(req, err);
            } else {
                bool upload = false;
                struct stat a{};
                {
                    std::lock_guard lock(s->m);
                    if (NodePtr n = s->node(ino)) {
                        n->stagedPath = path;
                        n->dirty = true;
                        // If a writer has the file open, nothing is sent now: its last release
                        // uploads the file with this cut included.
                        upload = n->writers == 0;
                        a = s->attrOf(*n);
                    }
                }
                fuse_reply_attr(req, &a, cacheSeconds);
                if (upload)
                    QMetaObject::invokeMethod(s->self, [s, ino] { s->startUpload(ino); }, Qt::QueuedConnection);
            }
            --s->deferred;
        };
        if (!staged.isEmpty()) {
            cut(staged, 0);
            return;
        }
        const QString path = s->newStagingPath(name);
        // None of the old content is needed, or there is none, so an empty file is made. The cut
        // then gives it its size: an empty entry set to 100 bytes becomes 100 zero bytes.
        if ((f.flags & O_TRUNC) || e.size == 0 || e.id <= 0) {
            const int fd = openFd(path, O_WRONLY | O_CREAT | O_TRUNC);
            if (fd >= 0)
                ::close(fd);
            cut(path, fd >= 0 ? 0 : EIO);
            return;
        }
        s->stageContent(e, path, [path, cut](int err) { cut(path, err); });
    }

    /// The folder's entry id for the entries API (none: the root), or an errno.
    static int folderTarget(DriveMount::State *s, fuse_ino_t dirIno, std::optional<qint64> &id) // m held
    {
        NodePtr dir = s->node(dirIno);
        if (!dir || !dir->isDir())
            return ENOENT;
        if (dir->kind == Kind::root) {
            id.reset();
            return 0;
        }
        // Shares, starred and trash are views, not places an entry can be put into. Trashed
        // folders and those without the edit right are refused the same way.
        if (dir->kind != Kind::folder || dir->readOnly())
            return EACCES;
        id = dir->entry.id;
        return 0;
    }

    static void mkdir(fuse_req_t req, fuse_ino_t parent, const char *cname, mode_t)
    {
        auto *s = st(req);
        const QString name = QString::fromUtf8(cname);
        std::optional<qint64> parentId;
        {
            std::lock_guard lock(s->m);
            if (const int err = folderTarget(s, parent, parentId)) {
                fuse_reply_err(req, err);
                return;
            }
            if (s->node(parent)->byName.contains(name)) {
                fuse_reply_err(req, EEXIST);
                return;
            }
        }
        toCore(s, [s, req, parent, name, parentId] {
            ++s->deferred;
            // The values are passed as parameters and not captured: a coroutine copies its
            // parameters into its frame, while captures belong to the lambda object, which is gone
            // after the first suspension. removeEntry, rename and statfs do the same.
            [](DriveMount::State *s, fuse_req_t req, fuse_ino_t parent, QString name,
               std::optional<qint64> parentId) -> QCoro::Task<> {
                QPointer<DriveMount> alive(s->self);
                try {
                    // Counted before the request, because the change notice can come before
                    // createFolder returns. Key 0 is the root, as entriesChanged reads it.
                    ++s->ownCreates[parentId.value_or(0)];
                    const FileEntry created = co_await s->api->createFolder(
                        name, parentId ? std::optional<QString>(QString::number(*parentId)) : std::nullopt);
                    fuse_entry_param e{};
                    {
                        std::lock_guard lock(s->m);
                        const fuse_ino_t ino = fuse_ino_t(created.id) + entryBase;
                        auto n = std::make_shared<Node>();
                        n->ino = ino;
                        n->kind = Kind::folder;
                        n->entry = MountEntry::fromEntry(created);
                        n->parentIno = parent;
                        n->localName = name;
                        // A new folder is empty: nothing to fetch until something changes it.
                        n->listed = true;
                        n->listedAtMs = nowMs();
                        s->nodes[ino] = n;
                        s->inoOfId[created.id] = ino;
                        if (NodePtr dir = s->node(parent)) {
                            dir->children.push_back(ino);
                            dir->byName.insert(name, ino);
                            // A listing fetched before the folder was made would take it out of
                            // the tree again; the higher count makes merge refuse that one.
                            ++dir->localChanges;
                        }
                        e = s->entryOf(*n);
                    }
                    fuse_reply_entry(req, &e);
                    if (alive)
                        s->scheduleSave(parent);
                } catch (const BackendError &err) {
                    s->ownCreates.remove(parentId.value_or(0));
                    fuse_reply_err(req, errnoForBackendError(err));
                } catch (const std::exception &) {
                    fuse_reply_err(req, EIO);
                }
                --s->deferred;
            }(s, req, parent, name, parentId);
        });
    }

    /// Takes the name out of its folder in the tree.
    static void dropName(DriveMount::State *s, fuse_ino_t parent, const QString &name) // m held
    {
        NodePtr dir = s->node(parent);
        if (!dir)
            return;
        // Only the name goes; the node stays in the tree's map for handles and uploads that still
        // use it. The change count rises so that a listing from before is not merged.
        const fuse_ino_t ino = dir->byName.take(name);
        if (ino)
            std::erase(dir->children, ino);
        ++dir->localChanges;
    }

    static void removeEntry(fuse_req_t req, fuse_ino_t parent, const char *cname, bool folder)
    {
        auto *s = st(req);
        const QString name = QString::fromUtf8(cname);
        qint64 id = 0;
        bool permanently = false;
        fuse_ino_t ino = 0;
        {
            std::lock_guard lock(s->m);
            NodePtr dir = s->node(parent);
            ino = dir ? dir->byName.value(name) : 0;
            NodePtr n = ino ? s->node(ino) : nullptr;
            if (!n) {
                fuse_reply_err(req, ENOENT);
                return;
            }
            if (folder != n->isDir()) {
                fuse_reply_err(req, folder ? ENOTDIR : EISDIR);
                return;
            }
            if (n->kind != Kind::file && n->kind != Kind::folder) {
                fuse_reply_err(req, EACCES);
                return;
            }
            if (dir->kind == Kind::shares || dir->kind == Kind::starred
                || (n->entry.id > 0 && !n->entry.canDelete && !n->entry.trashed)) {
                fuse_reply_err(req, EACCES);
                return;
            }
            // This can be decided here only for a listed folder. For one that was not listed the
            // children are unknown, and the backend is asked below.
            if (folder && n->listed && !n->children.empty()) {
                fuse_reply_err(req, ENOTEMPTY);
                return;
            }
            // Deleting inside the trash, or deleting what is already trashed, is final. Anywhere
            // else the entry just moves to the trash.
            permanently = dir->kind == Kind::trash || n->entry.trashed;
            id = n->entry.id;
            if (id <= 0) {
                // Never uploaded: only the staged copy goes.
                if (!n->uploading) {
                    QFile::remove(n->stagedPath);
                    s->dropStagingPath(n->stagedPath);
                    n->stagedPath.clear();
                    n->dirty = false;
                }
                dropName(s, parent, name);
                fuse_reply_err(req, 0);
                return;
            }
        }
        toCore(s, [s, req, parent, name, id, ino, permanently, folder] {
            ++s->deferred;
            [](DriveMount::State *s, fuse_req_t req, fuse_ino_t parent, QString name, qint64 id, fuse_ino_t ino,
               bool permanently, bool folder) -> QCoro::Task<> {
                QPointer<DriveMount> alive(s->self);
                int err = 0;
                try {
                    if (folder) {
                        // The backend empties a folder it deletes: only an empty one goes here.
                        Json q = Json::object();
                        q["orderBy"] = std::string("updatedAt");
                        q["orderDir"] = std::string("desc");
                        // One entry is enough to know that the folder is not empty, so the query
                        // asks for a single page of one.
                        q["perPage"] = std::string("1");
                        q["page"] = std::string("1");
                        q["folderId"] = std::to_string(id);
                        const QString text = co_await s->api->loadEntries(q);
                        const Json doc = parseJson(text.toUtf8());
                        if (doc.is_object() && doc.contains("data") && doc["data"].is_array() && !doc["data"].empty())
                            err = ENOTEMPTY;
                    }
                    if (!err) {
                        s->ownChanges.insert(id);
                        co_await s->api->deleteFiles(oneId(id), permanently);
                    }
                } catch (const BackendError &e) {
                    err = errnoForBackendError(e);
                } catch (const std::exception &) {
                    err = EIO;
                }
                // Runs on success and on failure. If entriesChanged has already used the mark up,
                // removing it again does nothing.
                s->ownChanges.remove(id);
                if (!err) {
                    std::lock_guard lock(s->m);
                    dropName(s, parent, name);
                    // The node outlives its name, and the flag makes it read-only for whoever
                    // still reaches it by its inode.
                    if (NodePtr n = s->node(ino))
                        n->entry.trashed = true;
                }
                fuse_reply_err(req, err);
                if (!err && alive) {
                    s->scheduleSave(parent);
                    // The trash has it now.
                    std::lock_guard lock(s->m);
                    // Time 0 is older than any refresh interval, so the next look into the trash
                    // fetches its listing again.
                    if (NodePtr t = s->node(trashIno))
                        t->listedAtMs = 0;
                }
                --s->deferred;
            }(s, req, parent, name, id, ino, permanently, folder);
        });
    }
    static void unlink(fuse_req_t req, fuse_ino_t parent, const char *name) { removeEntry(req, parent, name, false); }
    static void rmdir(fuse_req_t req, fuse_ino_t parent, const char *name) { removeEntry(req, parent, name, true); }

    static void rename(fuse_req_t req, fuse_ino_t parent, const char *cname, fuse_ino_t newParent,
                       const char *cnewName, unsigned int flags)
    {
        auto *s = st(req);
        const QString name = QString::fromUtf8(cname);
        const QString newName = QString::fromUtf8(cnewName);
        if (flags & RENAME_EXCHANGE) {
            fuse_reply_err(req, EINVAL);
            return;
        }
        fuse_ino_t ino = 0;
        fuse_ino_t target = 0;
        std::optional<qint64> destId;
        qint64 id = 0;
        {
            std::lock_guard lock(s->m);
            NodePtr dir = s->node(parent);
            ino = dir ? dir->byName.value(name) : 0;
            NodePtr n = ino ? s->node(ino) : nullptr;
            if (!n) {
                fuse_reply_err(req, ENOENT);
                return;
            }
            std::optional<qint64> srcId;
            // The source folder has to pass the same test as the target: an entry cannot be moved
            // out of shares, starred or trash, nor out of a folder without the edit right.
            if (int err = folderTarget(s, parent, srcId); err || (n->kind != Kind::file && n->kind != Kind::folder)
                                                            || (n->entry.id > 0 && !n->entry.canEdit)) {
                fuse_reply_err(req, err ? err : EACCES);
                return;
            }
            if (int err = folderTarget(s, newParent, destId)) {
                fuse_reply_err(req, err);
                return;
            }
            target = s->node(newParent)->byName.value(newName);
            // Old and new name lead to the same node. Renaming a file to itself is a success
            // without effect and must not reach the code that deletes the target.
            if (target == ino) {
                fuse_reply_err(req, 0);
                return;
            }
            if (target && (flags & RENAME_NOREPLACE)) {
                fuse_reply_err(req, EEXIST);
                return;
            }
            if (target) {
                NodePtr t = s->node(target);
                if (t && t->isDir() != n->isDir()) {
                    fuse_reply_err(req, n->isDir() ? ENOTDIR : EISDIR);
                    return;
                }
                // A folder may replace only an empty one. One that was not listed may hold entries
                // nobody has seen here, so it counts as not empty.
                if (t && t->isDir() && (!t->listed || !t->children.empty())) {
                    fuse_reply_err(req, ENOTEMPTY);
                    return;
                }
            }
            id = n->entry.id;
            // With no entry on the backend and no upload running, the rename is done wholly here:
            // the staged file moves to the new name, which the later upload then carries.
            if (id <= 0 && !n->uploading) {
                // Not uploaded yet: the staged file takes the new name and place.
                const QString moved = s->newStagingPath(newName);
                if (!n->stagedPath.isEmpty() && !QFile::rename(n->stagedPath, moved)) {
                    fuse_reply_err(req, EIO);
                    return;
                }
                s->dropStagingPath(n->stagedPath);
                n->stagedPath = moved;
                dropName(s, parent, name);
                if (target)
                    dropName(s, newParent, newName);
                n->localName = newName;
                n->entry.name = newName;
                n->parentIno = newParent;
                NodePtr nd = s->node(newParent);
                nd->children.push_back(ino);
                nd->byName.insert(newName, ino);
                ++nd->localChanges;
                fuse_reply_err(req, 0);
                return;
            }
        }
        toCore(s, [=] {
            ++s->deferred;
            [](DriveMount::State *s, fuse_req_t req, fuse_ino_t parent, QString name, fuse_ino_t newParent,
               QString newName, fuse_ino_t ino, fuse_ino_t target, std::optional<qint64> destId) -> QCoro::Task<> {
                QPointer<DriveMount> alive(s->self);
                int err = 0;
                try {
                    // A file still on its way up is renamed once the backend has it.
                    qint64 id = 0;
                    QElapsedTimer waited;
                    waited.start();
                    // Looks every 50 ms, for at most the request time limit, whether the upload is
                    // settled, then takes the id from the node. Failures are thrown as backend
                    // errors, so the catch below turns them into ENOENT for a lost node and EIO
                    // for a timeout.
                    for (;;) {
                        {
                            std::lock_guard lock(s->m);
                            NodePtr n = s->node(ino);
                            if (!n) {
                                BackendError gone;
                                gone.status = 404;
                                throw gone;
                            }
                            if (!n->uploading && n->entry.id > 0) {
                                id = n->entry.id;
                                break;
                            }
                        }
                        if (!alive || waited.elapsed() > s->options.requestTimeoutMs) {
                            BackendError late;
                            late.noInternet = true;
                            throw late;
                        }
                        // m has been released by the end of the block above. It must not be held
                        // over a wait: settleUpload runs on this same thread and needs m to end
                        // the wait.
                        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
                    }
                    qint64 targetId = 0;
                    {
                        std::lock_guard lock(s->m);
                        if (NodePtr t = target ? s->node(target) : nullptr)
                            targetId = t->entry.id;
                    }
                    // Replacing a name: the old entry goes to the trash first.
                    s->ownChanges.insert(id);
                    if (targetId > 0) {
                        s->ownChanges.insert(targetId);
                        co_await s->api->deleteFiles(oneId(targetId), false);
                    }
                    // Folder and name are changed by separate requests, and the one that would
                    // change nothing is left out: moving a.txt to another folder under the same
                    // name is a move alone.
                    if (parent != newParent)
                        co_await s->api->moveOrCopyEntries(oneId(id), destId, EntryMoveType::move);
                    if (name != newName)
                        co_await s->api->renameFile(id, newName);
                } catch (const BackendError &e) {
                    err = errnoForBackendError(e);
                } catch (const std::exception &) {
                    err = EIO;
                }
                {
                    std::lock_guard lock(s->m);
                    for (fuse_ino_t i : {ino, target})
                        if (NodePtr n = i ? s->node(i) : nullptr)
                            s->ownChanges.remove(n->entry.id);
                }
                if (!err) {
                    std::lock_guard lock(s->m);
                    // The old name and the replaced one are dropped before the node is entered
                    // under its new name. In the other order, dropping newName would take out the
                    // file just moved there.
                    dropName(s, parent, name);
                    if (target)
                        dropName(s, newParent, newName);
                    if (NodePtr n = s->node(ino)) {
                        n->localName = newName;
                        n->entry.name = newName;
                        n->parentIno = newParent;
                        // uploadParent reads parentId when the file is edited later, so it has to
                        // follow the move; 0 stands for the root.
                        if (NodePtr nd = s->node(newParent); nd && nd->kind == Kind::folder)
                            n->entry.parentId = nd->entry.id;
                        else
                            n->entry.parentId = 0;
                        if (NodePtr nd = s->node(newParent)) {
                            nd->children.push_back(ino);
                            nd->byName.insert(newName, ino);
                            ++nd->localChanges;
                        }
                    }
                }
                fuse_reply_err(req, err);
                if (!err && alive) {
                    s->scheduleSave(parent);
                    if (newParent != parent)
                        s->scheduleSave(newParent);
                }
                --s->deferred;
            }(s, req, parent, name, newParent, newName, ino, target, destId);
        });
    }

    static void replyStatfs(DriveMount::State *s, fuse_req_t req)
    {
        struct statvfs v{};
        const qint64 block = 4096;
        v.f_bsize = block;
        v.f_frsize = block;
        // Counts blocks of 4096 bytes: 10 GiB in total with 4 GiB used give 2,621,440 blocks,
        // 1,572,864 of them free. Negative values, as when more is used than allowed, become 0.
        v.f_blocks = fsblkcnt_t(std::max<qint64>(s->spaceTotal, 0) / block);
        v.f_bfree = fsblkcnt_t(std::max<qint64>(s->spaceTotal - s->spaceUsed, 0) / block);
        v.f_bavail = v.f_bfree;
        // The number of entries the drive could hold is not known. Fixed numbers above 0 keep
        // programs from concluding that no more files can be created.
        v.f_files = 1000000;
        v.f_ffree = 1000000;
        v.f_namemax = 255;
        fuse_reply_statfs(req, &v);
    }

    static void statfs(fuse_req_t req, fuse_ino_t)
    {
        auto *s = st(req);
        toCore(s, [s, req] {
            // Runs on the object's thread, so the space fields need no lock. Within 5 seconds of
            // the last answer the same figures are sent again; after a failed request the time is
            // not updated, so the next statfs asks anew.
            if (!s->space || nowMs() - s->spaceAtMs < 5000) {
                replyStatfs(s, req);
                return;
            }
            ++s->deferred;
            [](DriveMount::State *s, fuse_req_t req) -> QCoro::Task<> {
                QPointer<DriveMount> alive(s->self);
                try {
                    const SpaceUsage u = co_await s->space->sync();
                    s->spaceUsed = u.bytesUsed;
                    // bytesAvailable is used as the size of the whole drive, not as what is left:
                    // replyStatfs subtracts the used bytes from it.
                    s->spaceTotal = u.bytesAvailable;
                    s->spaceAtMs = nowMs();
                } catch (const BackendError &e) {
                    logInfo(QLatin1String("space usage unknown: ") + e.message);
                }
                replyStatfs(s, req);
                --s->deferred;
            }(s, req);
        });
    }

    // Operations not named here stay null, and libfuse answers them itself as not supported.
    static fuse_lowlevel_ops table()
    {
        fuse_lowlevel_ops ops{};
        ops.init = init;
        ops.lookup = lookup;
        ops.forget = forget;
        ops.forget_multi = forgetMulti;
        ops.getattr = getattr;
        ops.setattr = setattr;
        ops.opendir = opendir;
        ops.readdir = readdir;
        ops.readdirplus = readdirplus;
        ops.releasedir = releasedir;
        ops.open = open;
        ops.create = create;
        ops.read = read;
        ops.write = write;
        ops.flush = flush;
        ops.fsync = fsync;
        ops.release = release;
        ops.mkdir = mkdir;
        ops.unlink = unlink;
        ops.rmdir = rmdir;
        ops.rename = rename;
        ops.statfs = statfs;
        return ops;
    }
};

// ---- the object ----

DriveMount::DriveMount(FileEntriesApi *api, TransferQueue *queue, SpaceUsageState *space, DriveMountOptions options,
                       QObject *parent)
    : QObject(parent)
    , d(std::make_unique<State>())
{
    d->self = this;
    d->saveTimer.setSingleShot(true);
    d->saveTimer.setInterval(500);
    connect(&d->saveTimer, &QTimer::timeout, this, [this] { d->saveUnsaved(); });
    connect(&d->retryTimer, &QTimer::timeout, this, [this] { d->retryFailedUploads(); });
    d->api = api;
    d->queue = queue;
    d->space = space;
    d->options = std::move(options);
    // Zero or less means not set: listings then go stale after 30 seconds, and requests get the
    // time limit of the API's own client.
    if (d->options.refreshAfterMs <= 0)
        d->options.refreshAfterMs = 30000;
    if (d->options.requestTimeoutMs <= 0)
        d->options.requestTimeoutMs = int(api->client()->requestTimeout().count());
}

DriveMount::~DriveMount()
{
    stop();
    // The slots use State through a plain pointer. QObject would drop the connections by itself
    // only after the members, State among them, are destroyed, so it is done here.
    if (d->queue)
        disconnect(d->queue, nullptr, this, nullptr);
}

const DriveMountOptions &DriveMount::options() const { return d->options; }
bool DriveMount::isMounted() const { return d->mounted; }
qint64 DriveMount::contentRequests() const
{
    qint64 n = 0;
    for (const auto &f : d->fetchers)
        n += f->requestsSent();
    return n;
}
int DriveMount::pendingUploads() const { return int(d->uploads.size()); }

bool DriveMount::start(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A call while the drive is mounted changes nothing and counts as a success.
    if (d->mounted)
        return true;
    {
        // The cache keeps few descriptors, but reads, uploads and sockets of a busy
        // mount add up: take the descriptors the system allows (only ever raised).
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
    }
    const DriveMountOptions &o = d->options;
    QString why;
    if (o.mountPoint.isEmpty())
        return fail(QStringLiteral("No folder to mount the drive in."));
    if (!ensurePrivateFolder(o.cacheFolder, &why) || !ensurePrivateFolder(o.stagingFolder, &why))
        return fail(why);
    {
        // Upload records go in the staged files' attributes where the file system has them.
        const QByteArray folder = QFile::encodeName(o.stagingFolder);
        // Tried on the staging folder itself, since file systems differ in their support for user
        // attributes. If it fails, newStagingPath and startUpload use a folder and a record file
        // for each upload.
        d->recordsInAttributes = ::setxattr(folder.constData(), recordAttribute, "{}", 2, 0) == 0;
        if (d->recordsInAttributes)
            ::removexattr(folder.constData(), recordAttribute);
    }
    if (!ensurePrivateFolder(o.cacheFolder + QStringLiteral("/listings"), &why)
        || !ensurePrivateFolder(o.cacheFolder + QStringLiteral("/blocks"), &why))
        return fail(why);
    // Has to come before the folder is made and looked into: on a mount whose process has ended,
    // those calls would fail.
    if (!cleanStaleMount(o.mountPoint, &why))
        return fail(why);
    if (!QDir().mkpath(o.mountPoint))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(o.mountPoint));
    if (!QDir(o.mountPoint).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return fail(QStringLiteral("The folder %1 is not empty: the drive is mounted only in an empty folder.")
                        .arg(o.mountPoint));
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return fail(QStringLiteral("FUSE is not available (/dev/fuse: %1).").arg(statusText(errno)));

    d->cache = std::make_unique<BlockCache>(o.cacheFolder + QStringLiteral("/blocks"), o.cacheLimitBytes);
    State *s = d.get();
    d->fetchers.clear();
    for (int i = 0; i < fetchThreads; ++i) {
        auto f = std::make_unique<RangeFetcher>(o.requestTimeoutMs);
        // The fetchers call these on their own threads, so blockReady and fetchFailed lock what
        // they touch.
        f->blockReady = [s](const CachedFilePtr &file, qint64 b) { s->blockReady(file, b); };
        f->failed = [s](const CachedFilePtr &file, qint64 a, qint64 b, int e) { s->fetchFailed(file, a, b, e); };
        d->fetchers.push_back(std::move(f));
    }
    d->refreshUrlTemplate();

    {
        std::lock_guard lock(d->m);
        d->nodes.clear();
        // The fixed nodes must be there before the mount: the kernel asks for the root at once,
        // and merge uses the other three without testing for null.
        auto add = [this](fuse_ino_t ino, Kind kind, const QString &name) {
            auto n = std::make_shared<Node>();
            n->ino = ino;
            n->kind = kind;
            n->localName = name;
            n->parentIno = rootIno;
            n->entry.createdMs = n->entry.updatedMs = nowMs();
            d->nodes[ino] = n;
        };
        add(rootIno, Kind::root, QString());
        add(sharesIno, Kind::shares, sharesFolderName());
        add(starredIno, Kind::starred, starredFolderName());
        add(trashIno, Kind::trash, trashFolderName());
    }

    // default_permissions leaves the check of modes and owner to the kernel, from what attrOf
    // reports. That is why openForRead makes no check of its own for files that may not be read.
    const QByteArray fsOptions = "fsname=abrinak,subtype=abrinak,nosuid,nodev,noatime,default_permissions";
    const char *argv[] = {"abrinak", "-o", fsOptions.constData()};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char **>(argv));
    const fuse_lowlevel_ops ops = MountOps::table();
    d->se = fuse_session_new(&args, &ops, sizeof ops, d.get());
    // The session parses the options into a copy of the arguments it allocates and
    // keeps nothing of it: the copy is ours to free.
    fuse_opt_free_args(&args);
    if (!d->se)
        return fail(QStringLiteral("The FUSE session cannot be made."));
    const QByteArray mp = QFile::encodeName(QFileInfo(o.mountPoint).absoluteFilePath());
    // On failure the session is destroyed and the pointer set back to null, so a later stop()
    // finds nothing to end and start() can be tried again.
    if (fuse_session_mount(d->se, mp.constData()) != 0) {
        fuse_session_destroy(d->se);
        d->se = nullptr;
        return fail(QStringLiteral("The drive cannot be mounted at %1 (is fusermount3 installed?).").arg(o.mountPoint));
    }
    // The flags are set before the threads that read them are started. Left over from an earlier
    // stop(), noticesEnd would end the notice thread at once.
    d->mounted = true;
    d->stopping = false;
    d->noticesEnd = false;
    d->notifyThread = std::thread([s] { s->runNotices(); });
    // The file system's threads: each reads requests and serves them. Stopping
    // interrupts their reads with a signal, since a mount kept busy by an open
    // file never ends their reads by itself.
    installWakeSignal();
    // Set to the full number before the first thread starts. Counting up one by one would let a
    // thread that ends early reach 0 while others are still to be started.
    d->running = workerThreads;
    for (int i = 0; i < workerThreads; ++i) {
        d->workers.emplace_back([s, this] {
            // libfuse allocates the buffer's memory at the first request and uses it again for the
            // later ones, so each thread has one buffer and frees it after its loop.
            fuse_buf buf{};
            while (!fuse_session_exited(s->se)) {
                const int res = fuse_session_receive_buf(s->se, &buf);
                // An interrupted read goes back to the loop condition, which sees whether the
                // session is to end. A result of 0 means that the session is over; other negative
                // values are errors that end this thread.
                if (res == -EINTR || res == -EAGAIN)
                    continue;
                if (res <= 0)
                    break;
                fuse_session_process_buf(s->se, &buf);
            }
            free(buf.mem);
            // The last one to end, ended from outside (fusermount3 -u): the rest ends on the object's thread.
            if (--s->running == 0 && !s->stopping)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Posted to the object's thread because stop() joins the workers, and a
                        // thread cannot join itself.
                        stop();
                        Q_EMIT ended();
                    },
                    Qt::QueuedConnection);
        });
    }

    if (!d->changesConnection)
        d->changesConnection = connect(d->api->changes(), &EntryChanges::changed, this,
                                       [s](const QList<qint64> &ids, qint64 folderId) { s->entriesChanged(ids, folderId); });
    if (d->queue && !d->queueConnection) {
        d->queueConnection = connect(d->queue, &TransferQueue::transferChanged, this,
                                     [s](const QString &key) { s->checkUpload(key); });
        connect(d->queue, &TransferQueue::uploadCompleted, this, [this, s](FileEntryPtr e) {
            if (!e)
                return;
            // The mount's own uploads are in its tree already.
            for (const auto &[key, rec] : s->uploads)
                if (rec.name == e->name)
                    return;
            folderChanged(e->parentId.value_or(0));
        });
        // Comes after the connections above, so that signals from the transfers it resumes already
        // reach checkUpload.
        d->resumeStaged();
        // At least 100 ms: an interval of 0 would make the timer fire on each turn of the event
        // loop.
        d->retryTimer.start(std::max(100, d->options.retryUploadsMs));
    }
    qCInfo(lcMount) << "drive mounted";
    return true;
}

// Fetches a folder again after a change made elsewhere; 0 or less means the root. Folders that are
// unknown or were not listed are passed over, as nothing shown of them could be out of date.
void DriveMount::folderChanged(qint64 folderId)
{
    fuse_ino_t ino = rootIno;
    {
        std::lock_guard lock(d->m);
        if (folderId > 0) {
            auto it = d->inoOfId.find(folderId);
            if (it == d->inoOfId.end())
                return;
            ino = it->second;
        }
        NodePtr n = d->node(ino);
        if (!n || !n->listed)
            return;
    }
    d->refresh(ino);
}

void DriveMount::stop()
{
    if (!d->se)
        return;
    d->stopping = true;
    d->mounted = false;
    {
        std::lock_guard lock(d->nm);
        // Set under nm, so that the notice thread cannot miss it between testing the condition and
        // going to sleep.
        d->noticesEnd = true;
    }
    d->ncv.notify_all();
    if (d->notifyThread.joinable())
        d->notifyThread.join();
    fuse_session_exit(d->se);
    fuse_session_unmount(d->se);
    // The signal is repeated every 5 ms, because one that arrives while a thread is not in its
    // read interrupts nothing. Threads that have ended are not joined yet, so their handles can
    // still be signalled.
    while (d->running > 0) {
        for (std::thread &t : d->workers)
            pthread_kill(t.native_handle(), wakeSignal);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread &t : d->workers)
        t.join();
    d->workers.clear();
    // Reads waiting for contents fail now; requests handed to this thread end within
    // the request time limit.
    for (const auto &f : d->fetchers)
        f->stop();
    QElapsedTimer waited;
    waited.start();
    // Deferred requests need this very thread: posted functions and coroutines go on only while
    // its events are processed. The limit is the request time plus 2 seconds.
    while (d->deferred > 0 && waited.elapsed() < d->options.requestTimeoutMs + 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // With requests still unanswered the session is left allocated, since a late reply would use
    // it. For the same reason the open handles below are deleted only when the count is 0.
    if (d->deferred > 0)
        qCWarning(lcMount) << "requests still unanswered at the end:" << int(d->deferred);
    else
        fuse_session_destroy(d->se);
    if (d->deferred == 0) {
        // Files and folders still open when the mount went: their release never comes.
        std::lock_guard lock(d->hm);
        for (Handle *h : d->openFiles)
            delete h;
        for (DirHandle *h : d->openDirs)
            delete h;
        d->openFiles.clear();
        d->openDirs.clear();
    }
    d->se = nullptr;
    d->saveTimer.stop();
    // The timer was stopped with changes perhaps still waiting, so they are written now; the next
    // mount answers from these files.
    d->saveUnsaved();
    if (d->cache)
        d->cache->save();
    qCInfo(lcMount) << "drive unmounted";
}
