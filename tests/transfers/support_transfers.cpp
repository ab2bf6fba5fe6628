/*
 * Builds the transfer stack (client, entries API, managers, queue) without the app's screens, for
 * tests that drive a queue directly. TransferRig keeps one storage while its queue and managers
 * are dropped and remade, which imitates a program restart; start must succeed before makeQueue,
 * which needs the API. HelperQueue builds the same stack in a single constructor. The parts hold
 * plain pointers to one another, so the order of making and destroying them matters.
 */
#include "transfers/support_transfers.h"

#include "support/support_signin.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QRandomGenerator>

int RecordingNotifier::notify(const QString &title, const Json &payload, const std::optional<QString> &body,
                              std::optional<int> localId, NoticeKind kind)
{
    // A notice without an id is recorded under 0, so last(0) finds the newest of those.
    shown.append({title, payload.dump(), body, localId.value_or(0), kind});
    return localId.value_or(0);
}

std::optional<RecordingNotifier::Shown> RecordingNotifier::last(int id) const
{
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        if (it->id == id)
            return *it;
    return std::nullopt;
}

TransferRig::TransferRig(QStringList serverArguments)
    : server(std::move(serverArguments))
{
    storage.permanent = LocalStorageAdapter(storageDir.filePath(QStringLiteral("permanent")));
    storage.temporary = LocalStorageAdapter(storageDir.filePath(QStringLiteral("temporary")));
    QDir().mkpath(storage.permanent.path());
    QDir().mkpath(storage.temporary.path());
}

TransferRig::~TransferRig()
{
    // Members are destroyed in reverse order, which would take the notifier before the queue that
    // can still ask for it. Dropping the queue here avoids that.
    dropQueue();
}

bool TransferRig::start()
{
    if (!server.start())
        return false;
    client = std::make_unique<AppHttpClient>(server.url(), QStringLiteral("v1"));
    api = std::make_unique<FileEntriesApi>(client.get(), &storage);
    testsupport::signIn(client.get());
    return client->accessToken().has_value();
}

TransferQueue *TransferRig::makeQueue()
{
    // The old queue has to go before its managers are replaced. The storage stays, so the new
    // queue finds what the old one saved.
    dropQueue();
    downloads = std::make_unique<DownloadManager>(api.get());
    uploads = std::make_unique<UploadManager>(api.get());
    queue = std::make_unique<TransferQueue>([this] { return &notifier; }, downloads.get(), uploads.get(), &storage);
    return queue.get();
}

void TransferRig::dropQueue()
{
    // The queue points to both managers, so it goes first.
    queue.reset();
    downloads.reset();
    uploads.reset();
}

QString TransferRig::makeFile(const QString &name, qint64 size, quint32 seed) const
{
    const QString path = work.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QRandomGenerator gen(seed);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        // Fills the whole 64 KiB chunk as 16384 words, even when less is written: a size of 70000
        // writes 65536 bytes, then 4464. The same seed therefore gives the same bytes again.
        gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        const qint64 n = std::min<qint64>(left, chunk.size());
        f.write(chunk.constData(), n);
        left -= n;
    }
    return path;
}

FileEntryPtr TransferRig::uploadThroughQueue(const QString &path, std::optional<QString> parentId)
{
    FileEntryPtr created;
    // Takes any completed upload, whatever its name, so no other upload should be under way in
    // this queue.
    auto c = QObject::connect(queue.get(), &TransferQueue::uploadCompleted, [&created](FileEntryPtr e) { created = e; });
    awaitTask(queue->addUpload(FileUpload(path, std::move(parentId))));
    waitUntil([&] { return created != nullptr; }, 120000);
    QObject::disconnect(c);
    return created;
}

static LocalStorage helperStorage(const QString &dir)
{
    LocalStorage s;
    s.permanent = LocalStorageAdapter(dir);
    s.temporary = LocalStorageAdapter(dir + QStringLiteral("/tmp"));
    // Creates dir as well, being the parent of tmp.
    QDir().mkpath(s.temporary.path());
    return s;
}

HelperQueue::HelperQueue(const QString &url, const QString &dir)
    : client(url, QStringLiteral("v1"))
    , storage(helperStorage(dir))
    , api((testsupport::signIn(&client), &client), &storage)
    , downloads(&api)
    , uploads(&api)
    , queue({}, &downloads, &uploads, &storage)
{
}

QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    // An empty result means the file could not be opened; an empty file still gives 64 hex digits.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}
