// The drive as a folder: a real FUSE mount of the local backend's drive, used
// through the file system from a thread of the test's own (the mount answers on
// the test's main thread, which keeps running its events meanwhile).
#include "entries/file_entries_api.h"
#include "mount/drive_mount.h"
#include "mount/block_cache.h"
#include "mount/mount_entry.h"
#include "drive/offlined_entries.h"
#include "drive/space_usage_state.h"
#include "support/await.h"
#include "support/backend_rig.h"
#include "support/support_signin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

/// Runs `f` on a thread of its own while this thread serves the mount.
template<class F>
auto offThread(F f) -> decltype(f())
{
    // The system call has to leave this thread. The mount answers on this thread, so a direct call
    // into the mount point would block it while it waits for its own reply.
    auto future = std::async(std::launch::async, std::move(f));
    QElapsedTimer t;
    t.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Returning on a timeout would not help, because the destructor of a future from
        // std::async waits for its thread. A stuck call therefore has to end the whole process.
        if (t.elapsed() > 120000)
            qFatal("a file system call did not return in 120 s");
    }
    // get() also rethrows here whatever `f` threw on its own thread.
    return future.get();
}

/// Serves events until `cond` holds or `ms` pass.
template<class C>
bool serveUntil(C cond, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with ms =
    // 0. A condition that itself calls offThread can overrun `ms`, since the time is checked only
    // between two tests.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The seed fixes the content. A test can generate the same bytes again for the comparison, and two
// seeds give files that can be told apart.
QByteArray bytesOf(qint64 size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(g.generate() & 0xff);
    return b;
}

QByteArray sha(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); }

/// Whole-file read through plain system calls; the errno on failure.
struct ReadResult
{
    QByteArray data;
    int err = 0;
};
// After a failure in the middle of the file, `data` keeps what was read before it, so a caller
// that cares must look at `err` as well.
ReadResult readFile(const QString &path)
{
    ReadResult r;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return {{}, errno};
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            r.err = errno;
            break;
        }
        // Zero bytes is the end of the file. A short read is not, so the loop goes on until it
        // sees the zero.
        if (n == 0)
            break;
        r.data.append(buf, n);
    }
    ::close(fd);
    return r;
}

// Returns 0 or the errno of the step that failed. The default flags create or replace the file;
// callers pass their own to append, or to open an existing file without creating it.
int writeFile(const QString &path, const QByteArray &data, int flags = O_WRONLY | O_CREAT | O_TRUNC)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0)
        return errno;
    qint64 done = 0;
    // write() may take fewer bytes than offered, so each round continues from `done`. Empty data
    // skips the loop and still creates or truncates the file through open().
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            // errno is saved first because the close() that follows may overwrite it.
            const int e = errno;
            ::close(fd);
            return e;
        }
        done += n;
    }
    // The result of close() counts too, since a file system may report a failed write only when
    // the file is closed.
    return ::close(fd) == 0 ? 0 : errno;
}

// Sorted, so that expected lists can be written down in a fixed order. QDir gives an empty list
// for a folder it cannot read, so an empty result alone does not prove that the listing worked.
QStringList listDir(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one backend, one set of
// folders and one mount at a time. Files made by one test stay for the next ones, so names must
// not clash, and a test that stops or replaces the mount has to leave a running one behind. Checks
// go both ways: write through the mount and ask the backend's API, or change the backend and look
// through the mount.
class TestMount : public QObject
{
    Q_OBJECT
    BackendRig rig;
    // Members are destroyed in reverse order, so the mount goes before the space state, the
    // folders and the rig whose raw pointers and paths it was given.
    QTemporaryDir dirs;
    std::unique_ptr<SpaceUsageState> space;
    // Null between stopMount() and the next start.
    std::unique_ptr<DriveMount> mount;

    QString mp() const { return dirs.filePath(QStringLiteral("drive")); }
    QString at(const QString &relative) const { return mp() + QLatin1Char('/') + relative; }

    // The folders are the same at each call, which is what lets a remount find the cache and the
    // staged files of the mount before it. The short times keep the tests quick: a listing may be
    // refetched after 300 ms and a request gives up after 3 s.
    DriveMountOptions options() const
    {
        DriveMountOptions o;
        o.mountPoint = mp();
        o.cacheFolder = dirs.filePath(QStringLiteral("cache"));
        o.stagingFolder = dirs.filePath(QStringLiteral("staging"));
        o.offlineFolder = dirs.filePath(QStringLiteral("offline"));
        o.refreshAfterMs = 300;
        o.requestTimeoutMs = 3000;
        o.retryUploadsMs = 300;
        return o;
    }

    void startMount()
    {
        mount = std::make_unique<DriveMount>(rig.api.get(), rig.queue.get(), space.get(), options());
        // The connection belongs to this one DriveMount object, so each new mount has to be
        // connected again for uploadsSettle() to count its uploads.
        connect(mount.get(), &DriveMount::uploadAcknowledged, this, [this] { ++acks; });
        QString why;
        QVERIFY2(mount->start(&why), qPrintable(QStringLiteral("the drive cannot be mounted here: ") + why));
    }
    // Does nothing harmful when no mount exists, so it can follow a test that already stopped it.
    void stopMount()
    {
        if (mount)
            mount->stop();
        mount.reset();
    }

    /// The folder's entries on the backend (0: the root), by name.
    QHash<QString, FileEntry> listed(qint64 folderId, const char *filter = nullptr)
    {
        // Only the first page of up to 1000 entries is asked for. The root is requested by leaving
        // folderId out, and `filter` names a flag such as deletedOnly that is sent as true.
        Json q = Json::object();
        q["perPage"] = "1000";
        q["page"] = "1";
        if (folderId > 0)
            q["folderId"] = std::to_string(folderId);
        if (filter)
            q[filter] = "true";
        const Json doc = parseJson(awaitTask(rig.api->loadEntries(q)).toUtf8());
        QHash<QString, FileEntry> out;
        for (const Json &j : doc["data"]) {
            const FileEntry e = FileEntry::fromJson(j);
            // The name is the key, so of several entries with one name only the last in the reply
            // is kept. Tests that need both of two equal names keep the entries returned by
            // upload() instead.
            out.insert(e.name, e);
        }
        return out;
    }

    // Fetches the content straight from the backend, past the mount and its cache, so a match
    // proves what the backend stores and not what the mount remembers.
    QByteArray download(const FileEntry &e)
    {
        QNetworkReply *r = rig.client->network()->get(QNetworkRequest(QUrl(rig.api->downloadUrl(QList<FileEntry>{e}))));
        serveUntil([r] { return r->isFinished(); });
        const QByteArray body = r->readAll();
        // deleteLater leaves the reply alive until the event loop runs again, so that it is not
        // destroyed while it may still be handling its own events.
        r->deleteLater();
        return body;
    }

    // Uploads through the app's upload manager, not through the mount, and waits for the outcome.
    // A failed upload gives a default FileEntry.
    FileEntry upload(const QString &name, const QByteArray &content, std::optional<qint64> parent = std::nullopt)
    {
        // Each call gets a source folder with a random name. The file in it can then carry the
        // exact entry name, even when two uploads use the same one, as with dup.txt.
        const QString dir = dirs.filePath(QStringLiteral("src/%1").arg(QRandomGenerator::global()->generate()));
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.close();
        FileEntryPtr created;
        bool failed = false;
        rig.uploads->enqueue(FileUpload(path, parent ? std::optional<QString>(QString::number(*parent)) : std::nullopt),
                             [&](UploadTaskStatus st, std::optional<int>, const QString &, FileEntryPtr e,
                                 const std::optional<BackendError> &) {
                                 if (st == UploadTaskStatus::complete)
                                     created = e;
                                 // Once set, the flag stays set whatever status follows, so the
                                 // wait below ends on a failure instead of running to its limit.
                                 failed = failed || st == UploadTaskStatus::failed;
                             });
        serveUntil([&] { return created || failed; });
        return created ? *created : FileEntry();
    }

    int acks = 0;
    int acksSeen = 0;
    /// Waits until an upload the mount started since the last call was acknowledged
    /// and none is on its way.
    bool uploadsSettle()
    {
        // An acknowledgement that came before this call counts as well: with acksSeen = 2 and acks
        // = 3 the first half already holds. The second half keeps a test from going on while
        // another upload is still on its way.
        const bool done = serveUntil([this] { return acks > acksSeen && mount->pendingUploads() == 0; }, 30000);
        // All acknowledgements so far are used up here, so one call covers a batch of uploads and
        // the next call needs a new one.
        acksSeen = acks;
        return done;
    }

private Q_SLOTS:
    // The order matters: the client exists for use once the backend is started, the space state
    // takes that client, and the mount takes both the rig's objects and the space state.
    void initTestCase()
    {
        QVERIFY(rig.startBackend());
        rig.client->setRequestTimeout(std::chrono::milliseconds(3000));
        space = std::make_unique<SpaceUsageState>(rig.client.get());
        // Made here because a later test places an offline copy in this folder itself.
        QDir().mkpath(dirs.filePath(QStringLiteral("offline")));
        startMount();
    }
    void cleanupTestCase() { stopMount(); }

    void localNamesAreStableAndSafe()
    {
        // Sets only the id and the name, the two things the expected names below depend on.
        auto e = [](qint64 id, const char *name) {
            MountEntry m;
            m.id = id;
            m.name = QString::fromUtf8(name);
            return m;
        };
        const QList<MountEntry> entries{e(9, "report.pdf"), e(4, "report.pdf"), e(5, "a/b"), e(6, "."), e(7, ".."),
                                        e(8, ""), e(10, "Trash"), e(11, "x\0y"), e(12, ".profile"), e(13, ".profile")};
        // The second argument lists names already taken in the folder, so the entry called Trash
        // has to give way and becomes "Trash (10)".
        const QStringList names = localNames(entries, {QStringLiteral("Trash")});
        // Of two equal names the lower id keeps the plain one: 4 stays report.pdf and 9 gets the
        // suffix, although 9 comes first in the list. The suffix goes before the extension, but
        // the leading dot of .profile does not start one, so 13 becomes ".profile (13)". Slashes
        // and dot names are replaced by look-alike characters, because a file system cannot hold
        // them as names.
        QCOMPARE(names, (QStringList{QStringLiteral("report (9).pdf"), QStringLiteral("report.pdf"),
                                     QString::fromUtf8("a\u2215b"), QString::fromUtf8("\u2024 (6)"),
                                     QString::fromUtf8("\u2024\u2024 (7)"), QStringLiteral(" (8)"),
                                     QStringLiteral("Trash (10)"), QStringLiteral("x"), QStringLiteral(".profile"),
                                     QStringLiteral(".profile (13)")}));
        // The same entries in another order get the same names.
        QList<MountEntry> reversed(entries.rbegin(), entries.rend());
        QStringList again = localNames(reversed, {QStringLiteral("Trash")});
        // Results are matched to entries by position, so the second list is turned round before it
        // is compared with the first.
        std::reverse(again.begin(), again.end());
        QCOMPARE(again, names);
        // 304 bytes, more than the 255 that Linux file systems commonly allow for one name.
        const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
        const QString shortened = localNames({e(3, "")}).constFirst();
        // An empty name leaves nothing before the suffix, hence the leading space.
        QCOMPARE(shortened, QStringLiteral(" (3)"));
        QVERIFY(withIdSuffix(longName, 3).toUtf8().size() <= 255);
        // The cut is taken from the stem: " (3).txt" needs 8 bytes, which leaves at most 247 for
        // the letters before it.
        QVERIFY(withIdSuffix(longName, 3).endsWith(QLatin1String(" (3).txt")));
    }

    void savedListingsRefuseMalformedFiles()
    {
        SavedListing l;
        l.fetchedMs = 42;
        MountEntry m;
        m.id = 7;
        // A name outside ASCII, so the round trip also covers text whose byte length differs from
        // its number of characters.
        m.name = QStringLiteral("سند.txt");
        m.size = 12;
        m.canEdit = true;
        l.entries = {m};
        const QByteArray bytes = l.encode();
        const auto back = SavedListing::decode(bytes);
        QVERIFY(back);
        QCOMPARE(back->entries.constFirst(), m);
        // One byte short must be refused as a whole; a listing cut off by an interrupted write may
        // not come back with fewer or damaged entries.
        QVERIFY(!SavedListing::decode(bytes.left(bytes.size() - 1)));
        QByteArray lying = bytes;
        // The true count is 1, so with one of its bytes set to 0xff it claims at least 255
        // entries, far more than the data holds. The decoder has to notice this from the size of
        // the data.
        lying[12] = char(0xff); // the count of entries
        QVERIFY(!SavedListing::decode(lying));
        QVERIFY(!SavedListing::decode(QByteArray("junk")));
    }

    void blockCacheKeepsItsLimitAndItsIndex()
    {
        const QString folder = dirs.filePath(QStringLiteral("unit-cache"));
        QVERIFY(DriveMount::ensurePrivateFolder(folder));
        const QByteArray block(BlockCache::blockSize, 'b');
        {
            // Room for three blocks, while the files below write four: two in the first, one in
            // the second and one in the third.
            BlockCache cache(folder, 3 * BlockCache::blockSize);
            CachedFilePtr held = cache.open(QStringLiteral("1-10-2097152"), 2 * BlockCache::blockSize);
            QVERIFY(held);
            QVERIFY(held->writeBlock(0, block.constData(), block.size()));
            QVERIFY(held->writeBlock(1, block.constData(), block.size()));
            QVERIFY(held->hasRange(0, 2 * BlockCache::blockSize));
            CachedFilePtr old = cache.open(QStringLiteral("2-10-1048576"), BlockCache::blockSize);
            QVERIFY(old->writeBlock(0, block.constData(), block.size()));
            // 1 ms after the epoch is older than any time the other files can have, so the choice
            // of the file to remove does not depend on how fast the test runs.
            old->lastUsedMs = 1; // least recently used
            // The pointer is given up because a file somebody still holds is not removed by
            // trim(). `held` is kept on purpose and must survive.
            old.reset();
            CachedFilePtr fresh = cache.open(QStringLiteral("3-10-1048576"), BlockCache::blockSize);
            QVERIFY(fresh->writeBlock(0, block.constData(), block.size()));
            fresh.reset();
            // Four blocks are in use against a limit of three. Dropping the single block of the
            // second file brings the total to exactly the limit, so nothing more has to go.
            cache.trim();
            // Over the limit: the oldest copy nobody holds goes; the one being read stays.
            QCOMPARE(cache.usedBytes(), 3 * BlockCache::blockSize);
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/2-10-1048576.data")));
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/1-10-2097152.data")));
            // Keys name files: anything else is refused.
            QVERIFY(!cache.open(QStringLiteral("../../etc/passwd"), 10));
        }
        // The next cache (a new mount) finds what is there.
        BlockCache again(folder, 3 * BlockCache::blockSize);
        // The first cache was destroyed at the end of its scope, so whatever this one knows about
        // written blocks was read from the folder.
        CachedFilePtr held = again.open(QStringLiteral("1-10-2097152"), 2 * BlockCache::blockSize);
        QVERIFY(held->hasRange(0, 2 * BlockCache::blockSize));
        QByteArray back(16, '\0');
        // The offset lies 5 bytes into the second block, so this also shows that the block was
        // stored at its right place in the file.
        QCOMPARE(held->read(back.data(), 16, BlockCache::blockSize + 5), qint64(16));
        QCOMPARE(back, QByteArray(16, 'b'));
    }

    void blockCacheKeepsFewDescriptorsOpen()
    {
        const QString folder = dirs.filePath(QStringLiteral("fd-cache"));
        QVERIFY(DriveMount::ensurePrivateFolder(folder));
        BlockCache cache(folder, BlockCache::defaultLimitBytes);
        std::vector<CachedFilePtr> files;
        CachedFilePtr first = cache.open(QStringLiteral("1-1-4"), 4);
        // The first file gets content unlike that of the others, which makes a mixed-up descriptor
        // visible further down.
        QVERIFY(first && first->writeBlock(0, "abcd", 4));
        // A descriptor in use stays open however many other files come and go meanwhile.
        const CachedFile::Lease held(*first);
        QVERIFY(held.fd() >= 0);
        for (int i = 0; i < 300; ++i) {
            // Each file holds its own number padded to six digits, for example 000007, so reading
            // the wrong file cannot go unnoticed.
            const QByteArray content = QByteArray::number(i).rightJustified(6, '0');
            // Keys start at 2 because 1-1-4 is already the leased file.
            CachedFilePtr f = cache.open(QStringLiteral("%1-1-6").arg(i + 2), 6);
            QVERIFY(f && f->writeBlock(0, content.constData(), 6));
            // Keeping every pointer means the files stay in use. The number of open descriptors
            // can then fall only because the cache closes some itself, not because files were
            // released.
            files.push_back(f);
        }
        QVERIFY(cache.openDescriptors() <= BlockCache::keptDescriptors);
        // F_GETFD changes nothing and fails on a closed descriptor, which makes it a plain test of
        // whether the number is still open.
        QVERIFY(::fcntl(held.fd(), F_GETFD) >= 0);
        char back[6];
        // An open number is not enough, since a closed one could have been given to another file.
        // The content shows that it still belongs to the first.
        QCOMPARE(::pread(held.fd(), back, 4, 0), ssize_t(4));
        QCOMPARE(QByteArray(back, 4), QByteArray("abcd"));
        // Files whose descriptor was closed are opened again to be read.
        for (int i = 0; i < 300; ++i) {
            QCOMPARE(files[size_t(i)]->read(back, 6, 0), qint64(6));
            QCOMPARE(QByteArray(back, 6), QByteArray::number(i).rightJustified(6, '0'));
        }
        // Checked again after the reads, because reopening files must respect the same bound as
        // writing them.
        QVERIFY(cache.openDescriptors() <= BlockCache::keptDescriptors);
    }

    // The errno is all a program on the mount gets to see of a refusal. A 413 becomes ENOSPC,
    // which programs report as a full disk, and a lost connection has no HTTP status, so it is
    // given as 0 with the flag set.
    void refusalsMapToErrno_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("noConnection");
        QTest::addColumn<int>("expected");
        QTest::newRow("403") << 403 << false << EACCES;
        QTest::newRow("404") << 404 << false << ENOENT;
        QTest::newRow("413") << 413 << false << ENOSPC;
        QTest::newRow("500") << 500 << false << EIO;
        QTest::newRow("no connection") << 0 << true << EIO;
    }
    void refusalsMapToErrno()
    {
        QFETCH(int, status);
        QFETCH(bool, noConnection);
        QFETCH(int, expected);
        BackendError e;
        e.status = status;
        e.noInternet = noConnection;
        QCOMPARE(errnoForBackendError(e), expected);
    }

    void treeAndAttributesFollowTheBackend()
    {
        const FileEntry folder = awaitTask(rig.api->createFolder(QStringLiteral("پوشه آزمون"), std::nullopt));
        // Two entries with one name in one folder are legal on the backend but not in a file
        // system. The mount has to show both, and the expected names below rest on the second
        // upload having the higher id.
        const FileEntry first = upload(QStringLiteral("dup.txt"), "one", folder.id);
        const FileEntry second = upload(QStringLiteral("dup.txt"), "second", folder.id);
        const FileEntry persian = upload(QStringLiteral("گزارش سالانه.txt"), bytesOf(5000, 1), folder.id);
        QVERIFY(first.id && second.id && persian.id);

        const QStringList root = offThread([this] { return listDir(mp()); });
        // The root mixes real entries with folders the mount adds itself. Only presence is
        // checked, so other entries in the root do no harm.
        for (const QString &n : {QStringLiteral("پوشه آزمون"), DriveMount::sharesFolderName(),
                                 DriveMount::starredFolderName(), DriveMount::trashFolderName()})
            QVERIFY2(root.contains(n), qPrintable(root.join(QLatin1Char(','))));
        const QString dir = at(QStringLiteral("پوشه آزمون"));
        const QStringList names = offThread([dir] { return listDir(dir); });
        const QString dupOther = QStringLiteral("dup (%1).txt").arg(second.id);
        // (A name with "/" never comes from this backend: the names' own test covers it.)
        QCOMPARE(names, (QStringList{dupOther, QStringLiteral("dup.txt"),
                                     QStringLiteral("گزارش سالانه.txt")}));

        struct stat st{};
        const QByteArray persianPath = QFile::encodeName(dir + QStringLiteral("/گزارش سالانه.txt"));
        // `st` is filled on the other thread through a reference. This is sound because offThread
        // returns only after that thread has finished.
        QCOMPARE(offThread([&] { return ::stat(persianPath.constData(), &st); }), 0);
        QCOMPARE(qint64(st.st_size), *persian.fileSize);
        QCOMPARE(qint64(st.st_mtim.tv_sec), persian.updatedAt.toSecsSinceEpoch());
        QVERIFY(S_ISREG(st.st_mode));
        // An entry the user may edit is writable for its owner. A shared entry without that right
        // shows 0444 in a later test.
        QCOMPARE(int(st.st_mode & 0777), 0644);
        // Reading through the suffixed name must reach the second upload, which proves that the
        // name leads back to the right entry id.
        QCOMPARE(offThread([&] { return readFile(dir + QLatin1Char('/') + dupOther).data; }), QByteArray("second"));

        // df: the drive's size and what is free in it.
        const SpaceUsage usage = awaitTask(space->sync());
        struct statvfs v{};
        const QByteArray m = QFile::encodeName(mp());
        QCOMPARE(offThread([&] { return ::statvfs(m.constData(), &v); }), 0);
        // statvfs counts whole blocks, so the byte figures are rounded down to a multiple of 4096:
        // 10000 bytes would appear as 8192.
        QCOMPARE(qint64(v.f_blocks) * qint64(v.f_frsize), usage.bytesAvailable / 4096 * 4096);
        QCOMPARE(qint64(v.f_bfree) * qint64(v.f_frsize), (usage.bytesAvailable - usage.bytesUsed) / 4096 * 4096);

        // Mounted for this user alone, with no set-user-id programs nor devices.
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        QVERIFY(mounts.open(QIODevice::ReadOnly));
        const QString table = QString::fromUtf8(mounts.readAll());
        // The spaces around the path make it match a whole field of the table, not the start of a
        // longer path. Without a match value(0) is empty and the next check fails, printing that
        // empty line.
        const QString line = table.split(QLatin1Char('\n')).filter(QLatin1String(" ") + mp() + QLatin1String(" ")).value(0);
        QVERIFY2(line.contains(QLatin1String("nosuid")) && line.contains(QLatin1String("nodev")), qPrintable(line));
        QVERIFY(!line.contains(QLatin1String("allow_other")));
        // The cache folder is private.
        QCOMPARE(int(QFileInfo(options().cacheFolder).permissions() & 0x0077), 0);
    }

    void readsWholeFilesRangesAndCopiesWithNoRequest()
    {
        // Three MiB and 1234 bytes, so the file does not end on a round boundary and its short
        // tail is read as well.
        const QByteArray content = bytesOf(3 * 1024 * 1024 + 1234, 2);
        const FileEntry e = upload(QStringLiteral("big.bin"), content);
        const QString path = at(QStringLiteral("big.bin"));
        // Tells the mount that the root changed, so the new file need not wait until the old
        // listing has aged.
        mount->folderChanged(0);
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(path); }); }));
        // Random ranges first (through a cold cache), then the whole file.
        const QByteArray p = QFile::encodeName(path);
        const bool rangesMatch = offThread([&] {
            const int fd = ::open(p.constData(), O_RDONLY);
            if (fd < 0)
                return false;
            QRandomGenerator g(7);
            bool ok = true;
            for (int i = 0; i < 40 && ok; ++i) {
                const qint64 off = g.bounded(content.size());
                // From 1 to 200000 bytes, cut at the end of the file, so a correct pread has to
                // return exactly `len`.
                const qint64 len = std::min<qint64>(g.bounded(200000) + 1, content.size() - off);
                QByteArray buf(len, '\0');
                ok = ::pread(fd, buf.data(), size_t(len), off) == len && buf == content.mid(off, len);
            }
            ::close(fd);
            return ok;
        });
        QVERIFY(rangesMatch);
        // Hashes are compared instead of the contents, which keeps the message of a failure
        // readable.
        QCOMPARE(sha(offThread([&] { return readFile(path).data; })), sha(content));

        // After a remount the cached file is read with no request (the backend is down).
        stopMount();
        startMount();
        // Stopped only after the mount has started, so the read below has nothing but the disk
        // cache to draw on.
        rig.server.stop();
        const qint64 before = mount->contentRequests();
        QCOMPARE(sha(offThread([&] { return readFile(path).data; })), sha(content));
        QCOMPARE(mount->contentRequests(), before);
        QVERIFY(rig.server.restart());
        testsupport::signIn(rig.client.get());

        // An offline copy is read from disk with no request.
        const FileEntry off = upload(QStringLiteral("offline.txt"), "offline copy");
        const FileEntry offEntry = listed(0).value(QStringLiteral("offline.txt"));
        QVERIFY(offEntry.id == off.id);
        // The copy gets the name the app's offline store would give this entry, since that is how
        // the mount can recognise it. The id check above makes sure the listing returned the entry
        // just uploaded and not a namesake.
        QFile copy(options().offlineFolder + QLatin1Char('/') + OfflinedEntries::localName(offEntry));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("offline copy");
        copy.close();
        mount->folderChanged(0);
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(at(QStringLiteral("offline.txt"))); }); }));
        // The counter is read just before the file is opened, so requests made earlier for other
        // files do not disturb the comparison.
        const qint64 requests = mount->contentRequests();
        QCOMPARE(offThread([&] { return readFile(at(QStringLiteral("offline.txt"))).data; }), QByteArray("offline copy"));
        QCOMPARE(mount->contentRequests(), requests);
    }

    void writesReachTheBackend()
    {
        // A new file.
        const QByteArray content = bytesOf(700000, 3);
        QCOMPARE(offThread([&] { return writeFile(at(QStringLiteral("new.bin")), content); }), 0);
        // writeFile returns once the content is staged, so the backend may be asked only after the
        // acknowledgement.
        QVERIFY(uploadsSettle());
        FileEntry made = listed(0).value(QStringLiteral("new.bin"));
        QCOMPARE(made.fileSize.value_or(-1), content.size());
        QCOMPARE(sha(download(made)), sha(content));
        // Staged content stays readable; after the acknowledgement it is the cached copy.
        QCOMPARE(sha(offThread([&] { return readFile(at(QStringLiteral("new.bin"))).data; })), sha(content));

        // Overwrite: one entry of that name, the new content; the old one in the trash.
        QCOMPARE(offThread([&] { return writeFile(at(QStringLiteral("new.bin")), "short"); }), 0);
        QVERIFY(uploadsSettle());
        QHash<QString, FileEntry> root = listed(0);
        QCOMPARE(download(root.value(QStringLiteral("new.bin"))), QByteArray("short"));
        // A new id shows that overwriting made a new entry and did not change the old one in
        // place. The old entry is then looked up in the trash.
        QVERIFY(root.value(QStringLiteral("new.bin")).id != made.id);
        QVERIFY(listed(0, "deletedOnly").contains(QStringLiteral("new.bin")));

        // Append and truncate.
        QCOMPARE(offThread([&] { return writeFile(at(QStringLiteral("new.bin")), " tail", O_WRONLY | O_APPEND); }), 0);
        QVERIFY(uploadsSettle());
        QCOMPARE(download(listed(0).value(QStringLiteral("new.bin"))), QByteArray("short tail"));
        // Changes the size by path, with no open and write by the caller, and must still lead to
        // an upload of the first three bytes.
        QCOMPARE(offThread([&] { return ::truncate(QFile::encodeName(at(QStringLiteral("new.bin"))).constData(), 3); }), 0);
        QVERIFY(uploadsSettle());
        QCOMPARE(download(listed(0).value(QStringLiteral("new.bin"))), QByteArray("sho"));

        // mkdir, rename, move, rmdir, unlink.
        QCOMPARE(offThread([&] { return ::mkdir(QFile::encodeName(at(QStringLiteral("box"))).constData(), 0755); }), 0);
        // No uploadsSettle() here: folder creation, renames and deletions have reached the backend
        // by the time the system call returns, and the checks that follow rely on it.
        const FileEntry box = listed(0).value(QStringLiteral("box"));
        QVERIFY(box.isFolder());
        QCOMPARE(offThread([&] { return ::rename(QFile::encodeName(at(QStringLiteral("new.bin"))).constData(),
                                                 QFile::encodeName(at(QStringLiteral("renamed.bin"))).constData()); }),
                 0);
        QVERIFY(listed(0).contains(QStringLiteral("renamed.bin")));
        // Changes folder and name in a single call, so the mount has to carry out both parts.
        QCOMPARE(offThread([&] { return ::rename(QFile::encodeName(at(QStringLiteral("renamed.bin"))).constData(),
                                                 QFile::encodeName(at(QStringLiteral("box/moved.bin"))).constData()); }),
                 0);
        QVERIFY(!listed(0).contains(QStringLiteral("renamed.bin")));
        QCOMPARE(download(listed(box.id).value(QStringLiteral("moved.bin"))), QByteArray("sho"));
        // errno belongs to the thread that made the call, so it is turned into the result inside
        // the lambda. The folder still holds moved.bin, and deleting it with its content would go
        // against what rmdir promises.
        QCOMPARE(offThread([&] { return ::rmdir(QFile::encodeName(at(QStringLiteral("box"))).constData()) == 0 ? 0 : errno; }),
                 ENOTEMPTY);
        QCOMPARE(offThread([&] { return ::unlink(QFile::encodeName(at(QStringLiteral("box/moved.bin"))).constData()); }), 0);
        QVERIFY(listed(box.id).isEmpty());
        QCOMPARE(offThread([&] { return ::rmdir(QFile::encodeName(at(QStringLiteral("box"))).constData()); }), 0);
        QVERIFY(!listed(0).contains(QStringLiteral("box")));
        QVERIFY(listed(0, "deletedOnly").contains(QStringLiteral("box")));
        // In the trash, deleting deletes for good.
        const QString trashed = at(DriveMount::trashFolderName() + QStringLiteral("/box"));
        // The trash has its own listing, which may be older than the deletion, so the test waits
        // for the folder to appear there.
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo(trashed).isDir(); }); }));
        // Nothing can be created inside the trash folder; files get there only by being deleted.
        QCOMPARE(offThread([&] { return writeFile(at(DriveMount::trashFolderName() + QStringLiteral("/x")), "x"); }), EACCES);
        QCOMPARE(offThread([&] { return ::rmdir(QFile::encodeName(trashed).constData()); }), 0);
        QVERIFY(!listed(0, "deletedOnly").contains(QStringLiteral("box")));
    }

    void readOnlySharedEntryReadsAndRefusesWrites()
    {
        // Another account shares a file with the demo user to download, not to edit.
        // The backend's second seeded account.
        AppHttpClient other(rig.server.url(), QStringLiteral("v1"));
        Json login = Json::object();
        login["email"] = "sara@abrinak.test";
        login["password"] = TestServer::demoPassword;
        login["token_name"] = "tests";
        const Json res = awaitTask(other.post(QStringLiteral("auth/login"), login));
        other.setAccessToken(toQt(res.at("bootstrapData").at("user").at("access_token").get<std::string>()));
        FileEntriesApi otherApi(&other, &rig.storage);
        const QString src = dirs.filePath(QStringLiteral("shared-src/viewonly.txt"));
        QDir().mkpath(QFileInfo(src).absolutePath());
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write("look, do not touch");
        f.close();
        UploadManager uploads(&otherApi);
        FileEntryPtr shared;
        uploads.enqueue(FileUpload(src, std::nullopt), [&](UploadTaskStatus st, std::optional<int>, const QString &,
                                                            FileEntryPtr e, const std::optional<BackendError> &) {
            // Other statuses may arrive first; the entry is taken only from the final one.
            if (st == UploadTaskStatus::complete)
                shared = e;
        });
        // Checked and not merely awaited, since `shared` is dereferenced in the next step.
        QVERIFY(serveUntil([&] { return bool(shared); }));
        awaitTask(otherApi.addUsers(shared->id, {QString::fromLatin1(TestServer::demoEmail)},
                                    SharedEntryPermissions::fromName(EntryPermissionName::download)));

        const QString path = at(DriveMount::sharesFolderName() + QStringLiteral("/viewonly.txt"));
        // Nothing tells the mount about this share, so it has to appear through the normal refresh
        // of an aged listing.
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(path); }); }));
        struct stat st{};
        QCOMPARE(offThread([&] { return ::stat(QFile::encodeName(path).constData(), &st); }), 0);
        QCOMPARE(int(st.st_mode & 0777), 0444);
        QCOMPARE(offThread([&] { return readFile(path).data; }), QByteArray("look, do not touch"));
        // O_WRONLY alone neither creates nor truncates, so the refusal comes from the wish to
        // write to an existing file and not from one of those flags.
        QCOMPARE(offThread([&] { return writeFile(path, "changed", O_WRONLY); }), EACCES);
        QCOMPARE(offThread([&] { return writeFile(at(DriveMount::sharesFolderName() + QStringLiteral("/x.txt")), "x"); }),
                 EACCES);
    }

    void changesFromElsewhereAppearWithoutRemounting()
    {
        // This visit also makes the mount fetch a listing that lacks the folder, so the later one
        // cannot pass merely because it is the first.
        QVERIFY(!offThread([this] { return listDir(mp()); }).contains(QStringLiteral("from-cli")));
        awaitTask(rig.api->createFolder(QStringLiteral("from-cli"), std::nullopt));
        // Listings older than the refresh time are fetched again when visited.
        QVERIFY(serveUntil([this] { return offThread([this] { return listDir(mp()); }).contains(QStringLiteral("from-cli")); }));
        // And a name the kernel had looked up before is seen too.
        awaitTask(rig.api->createFolder(QStringLiteral("from-cli-2"), std::nullopt));
        QVERIFY(serveUntil([this] { return offThread([this] { return QFileInfo(at(QStringLiteral("from-cli-2"))).isDir(); }); }));
    }

    void changesOfThisProcessAppearAtOnce()
    {
        // The app renames and deletes through the same entries API: the folder is
        // fetched again at once, not after the refresh time.
        stopMount();
        DriveMountOptions o = options();
        // An hour, far beyond the length of the test, so a change that shows up within the 5 s
        // allowed below cannot be due to the refresh time.
        o.refreshAfterMs = 3600 * 1000;
        // This mount is not connected to the acknowledgement counter, so uploadsSettle() cannot be
        // used until startMount() runs again at the end.
        mount = std::make_unique<DriveMount>(rig.api.get(), rig.queue.get(), space.get(), o);
        QString why;
        QVERIFY2(mount->start(&why), qPrintable(why));
        const FileEntry e = upload(QStringLiteral("app-side.txt"), "x");
        mount->folderChanged(0);
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(at(QStringLiteral("app-side.txt"))); }); }));
        awaitTask(rig.api->renameFile(e.id, QStringLiteral("renamed-by-app.txt")));
        QVERIFY(serveUntil([&] { return offThread([&] { return listDir(mp()); }).contains(QStringLiteral("renamed-by-app.txt")); }, 5000));
        QList<qint64> ids;
        ids.append(e.id);
        awaitTask(rig.api->deleteFiles(ids, false));
        QVERIFY(serveUntil([&] { return !offThread([&] { return listDir(mp()); }).contains(QStringLiteral("renamed-by-app.txt")); }, 5000));
        // Back to the usual options, which the following tests count on for their short refresh
        // time.
        stopMount();
        startMount();
    }

    void stoppedBackendGivesEioQuicklyAndWritesWaitForTheConnection()
    {
        const FileEntry folder = awaitTask(rig.api->createFolder(QStringLiteral("unvisited"), std::nullopt));
        // Uploaded but never read through the mount, so its name will be known while its content
        // is not in the cache.
        const FileEntry cold = upload(QStringLiteral("cold.bin"), bytesOf(4096, 9));
        mount->folderChanged(0);
        // The listing has to be in place before the backend stops; otherwise the open would fail
        // for want of the name and not of the content.
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(at(QStringLiteral("cold.bin"))); }); }));
        rig.server.stop();
        QElapsedTimer t;
        t.start();
        QCOMPARE(offThread([&] { return readFile(at(QStringLiteral("cold.bin"))).err; }), EIO);
        // -1 would mean that the name no longer resolves. 0 means it does, from the listing of its
        // parent, while its own listing gives no names.
        QCOMPARE(offThread([&] { return QDir(at(QStringLiteral("unvisited"))).exists() ? listDir(at(QStringLiteral("unvisited"))).size() : -1; }), 0);
        // The time covers both calls above: with a request timeout of 3000 ms they must be done in
        // under 5000 ms together, so the second may not wait out a full timeout again.
        QVERIFY2(t.elapsed() < options().requestTimeoutMs + 2000, qPrintable(QString::number(t.elapsed())));
        // What is cached still lists and reads; a write is staged and waits.
        QVERIFY(offThread([this] { return listDir(mp()); }).contains(QStringLiteral("cold.bin")));
        QCOMPARE(offThread([&] { return writeFile(at(QStringLiteral("while-offline.txt")), "later"); }), 0);
        // Served from the staged file, as the backend has not seen this content yet.
        QCOMPARE(offThread([&] { return readFile(at(QStringLiteral("while-offline.txt"))).data; }), QByteArray("later"));
        Q_UNUSED(folder);
        QVERIFY(rig.server.restart());
        testsupport::signIn(rig.client.get());
        // With the connection back it is sent, with no remount.
        QVERIFY(uploadsSettle());
        QCOMPARE(download(listed(0).value(QStringLiteral("while-offline.txt"))), QByteArray("later"));
    }

    // The two rows differ in what survives the crash. In the first the queue's file still lists
    // the upload; in the second only the staged file and its record are left.
    void crashBeforeTheUploadFinishedIsUploadedOnceAtTheNextStart_data()
    {
        QTest::addColumn<bool>("queueKnowsIt");
        QTest::newRow("queued, then failed") << true;
        QTest::newRow("not yet queued") << false;
    }
    void crashBeforeTheUploadFinishedIsUploadedOnceAtTheNextStart()
    {
        QFETCH(bool, queueKnowsIt);
        // The row's flag goes into the name, giving crash-1.txt and crash-0.txt, so the rows do
        // not find each other's file.
        const QString name = QStringLiteral("crash-%1.txt").arg(queueKnowsIt);
        // With the backend gone the upload cannot finish before the simulated crash.
        rig.server.stop();
        QCOMPARE(offThread([&] { return writeFile(at(name), "survives"); }), 0);
        QVERIFY(serveUntil([&] { return !rig.queue->transfers()->isEmpty() && mount->pendingUploads() == 1; }));
        // Waits until the queue has marked the transfer as failed, so the state saved below is
        // that of a failed upload and not of one still running.
        serveUntil([&] {
            for (const auto &[k, t] : rig.queue->transfers()->items())
                if (t->status == TransferQueueStatus::error)
                    return true;
            return false;
        });
        // The process ends: what is on disk is the staged file, its record and the queue file.
        stopMount();
        // Writes the queue to disk before it is destroyed, and after the mount that uses it has
        // stopped.
        rig.queue->flush();
        rig.queue.reset();
        if (!queueKnowsIt)
            QFile::remove(rig.storage.permanent.pathOf(QString::fromLatin1(TransferQueue::queueKey)));
        QVERIFY(rig.server.restart());
        testsupport::signIn(rig.client.get());
        // The new queue reads its saved state from the same storage, and it must exist before
        // startMount() hands its pointer to the mount.
        rig.queue = std::make_unique<TransferQueue>([] { return nullptr; }, rig.downloads.get(), rig.uploads.get(),
                                                    &rig.storage);
        startMount();
        QVERIFY(uploadsSettle());
        int copies = 0;
        // Without ".txt" the prefix is crash-1 or crash-0, so a second copy saved under a suffixed
        // name would be counted too.
        const QString prefix = name.chopped(4);
        for (const QString &n : listed(0).keys())
            copies += n.startsWith(prefix);
        QCOMPARE(copies, 1);
        QCOMPARE(download(listed(0).value(name)), QByteArray("survives"));
        // Removes the finished transfer, so the next row's wait for a queue that is not empty
        // cannot be met by this one.
        rig.queue->clearCompleted();
    }

    void anUploadRecordedByAnEarlierVersionIsSentAtTheNextStart()
    {
        // Earlier versions staged each file in a folder of its own with a record file beside it.
        stopMount();
        // Written while no mount runs, because leftovers of this kind are looked for at the start.
        const QString folder = options().stagingFolder + QStringLiteral("/1700000000000-1");
        QVERIFY(QDir().mkpath(folder));
        const QString staged = folder + QStringLiteral("/earlier.txt");
        QFile f(staged);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("from before") == 11);
        f.close();
        // The null parent stands for the root, where the file is expected further down.
        Json record = {{"path", toStd(staged)}, {"parentId", nullptr}, {"replacesId", 0}};
        QFile r(folder + QStringLiteral(".json"));
        QVERIFY(r.open(QIODevice::WriteOnly) && r.write(dumpJson(record)) > 0);
        r.close();
        startMount();
        QVERIFY(uploadsSettle());
        QCOMPARE(download(listed(0).value(QStringLiteral("earlier.txt"))), QByteArray("from before"));
        // The record must go once the upload is acknowledged, or a later start would find it
        // again.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".json")));
        rig.queue->clearCompleted();
    }

    void readsManyMoreCachedFilesThanDescriptorsAllowed()
    {
        const FileEntry folder = awaitTask(rig.api->createFolder(QStringLiteral("many"), std::nullopt));
        QVERIFY(folder.id > 0);
        const int count = 300;
        // Size and seed both depend on the index: f0 has 200 bytes from seed 1000, f1 has 201 from
        // seed 1001. The content can be made again for the comparison without keeping 300 files in
        // memory.
        auto contentOf = [](int i) { return bytesOf(200 + i, quint32(1000 + i)); };
        const QString src = dirs.filePath(QStringLiteral("src-many"));
        QDir().mkpath(src);
        int finished = 0;
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            const QString path = src + QStringLiteral("/f%1.bin").arg(i);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contentOf(i));
            f.close();
            // Enqueued together and awaited once, which is much faster than 300 calls of upload()
            // that each wait for their own file.
            rig.uploads->enqueue(FileUpload(path, QString::number(folder.id)),
                                 [&](UploadTaskStatus st, std::optional<int>, const QString &, FileEntryPtr,
                                     const std::optional<BackendError> &) {
                                     finished += st == UploadTaskStatus::complete;
                                     failed += st == UploadTaskStatus::failed;
                                 });
        }
        // Failures count as finished here, so one failed upload shows in the next check instead of
        // using up the whole minute.
        QVERIFY(serveUntil([&] { return finished + failed == count; }, 60000));
        QCOMPARE(failed, 0);
        mount->folderChanged(0);
        mount->folderChanged(folder.id);
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(at(QStringLiteral("many/f%1.bin").arg(count - 1))); }); }));

        // Far fewer descriptors than files: each cached file must not keep one open.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // Each entry of /proc/self/fd is one open descriptor; QDir::System is needed to include
        // sockets and pipes.
        const auto inUse = rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
        rlimit low = saved;
        // The limit is set relative to what is already open, so it leaves 180 more however many
        // the test program uses itself. The soft limit may not exceed the hard one.
        low.rlim_cur = std::min<rlim_t>(saved.rlim_max, inUse + 180);
        // The test proves something only if the limit is lower than the number of files, so this
        // is checked and not assumed.
        QVERIFY(low.rlim_cur < rlim_t(count));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        // Errors are collected and judged later. A failing check returns from the test at once and
        // would leave the low limit in force for the tests that follow.
        const QStringList wrong = offThread([&] {
            QStringList bad;
            for (int i = 0; i < count; ++i) {
                const ReadResult r = readFile(at(QStringLiteral("many/f%1.bin").arg(i)));
                if (r.err || r.data != contentOf(i))
                    bad << QStringLiteral("f%1 (%2)").arg(i).arg(QString::fromLocal8Bit(strerror(r.err)));
            }
            return bad;
        });
        // And the app's own opens still work.
        QFile other(dirs.filePath(QStringLiteral("after-many.txt")));
        // Tried while the low limit still applies; the result is checked after the old limit is
        // back.
        const bool opened = other.open(QIODevice::WriteOnly);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join(QStringLiteral(", "))));
        QVERIFY(opened);
    }

    void unmountsWithAFileOpenAndCleansAMountLeftByAKilledProcess()
    {
        const FileEntry e = upload(QStringLiteral("open.txt"), "held open");
        mount->folderChanged(0);
        const QByteArray p = QFile::encodeName(at(QStringLiteral("open.txt")));
        QVERIFY(serveUntil([&] { return offThread([&] { return QFileInfo::exists(at(QStringLiteral("open.txt"))); }); }));
        // Opened on the other thread but usable here, since descriptors belong to the process.
        const int fd = offThread([&] { return ::open(p.constData(), O_RDONLY); });
        QVERIFY(fd >= 0);
        stopMount();
        // Called on this thread directly: with the mount gone, the path is an ordinary folder on
        // disk and nobody has to answer.
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("open.txt"))));
        char c;
        // The descriptor outlives the mount, so a read must fail and must not hang waiting for an
        // answer.
        QVERIFY(::read(fd, &c, 1) < 0);
        ::close(fd);

        // A mount whose process died: its kernel connection is closed, the folder answers ENOTCONN.
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        QVERIFY2(fuse >= 0, qPrintable(QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(strerror(errno))));
        // The kernel reads rootmode as octal, and 40000 is the mode of a directory. The ids name
        // the user the mount belongs to.
        const QByteArray opts = QStringLiteral("fd=%1,rootmode=40000,user_id=%2,group_id=%3")
                                    .arg(fuse).arg(::getuid()).arg(::getgid()).toLatin1();
        const QByteArray m = QFile::encodeName(mp());
        QVERIFY2(::mount("abrinak", m.constData(), "fuse.abrinak", MS_NOSUID | MS_NODEV, opts.constData()) == 0,
                 qPrintable(QStringLiteral("a dead mount cannot be made: ") + QString::fromLocal8Bit(strerror(errno))));
        ::close(fuse);
        struct stat st{};
        // Safe on this thread as well, because the kernel answers for a closed connection by
        // itself. It also proves that the dead mount is really there before the start that has to
        // clear it.
        QCOMPARE(::stat(m.constData(), &st) == 0 ? 0 : errno, ENOTCONN);
        startMount();
        // The file is visible only if the new mount has taken the place of the dead one.
        QVERIFY(offThread([&] { return QFileInfo::exists(at(QStringLiteral("open.txt"))); }));
        Q_UNUSED(e);
    }
};

// Runs with a QCoreApplication and no display. Its main thread is the one on which offThread and
// serveUntil process events.
QTEST_GUILESS_MAIN(TestMount)
#include "test_mount.moc"
