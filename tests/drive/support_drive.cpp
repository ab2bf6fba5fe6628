/*
 * Builds the signed-in drive stack the tests run on and gives them blocking helpers over its
 * asynchronous calls. start() has to succeed first, since it brings up the backend and makes the
 * cache that makeDriveState() passes on. The helpers spin the event loop until a task, a signal or
 * a condition is done, so other events are handled during a call.
 */
#include "drive/support_drive.h"

#include "core/dialogs.h"
#include "support/support_signin.h"
#include "support/await.h"
#include "transfers/file_upload.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

DriveRig::DriveRig() = default;

DriveRig::~DriveRig()
{
    // The drive state was given raw pointers to the offline store, the cache and the queue, so it
    // goes before them.
    drive.reset();
    offlinedEntries.reset();
}

bool DriveRig::start()
{
    if (!startBackend())
        return false;
    User user;
    user.id = 7;
    cache = std::make_unique<EntryCache>(storage, user);
    return client->accessToken().has_value();
}

OfflinedEntries *DriveRig::offline()
{
    if (!offlinedEntries)
        offlinedEntries = std::make_unique<OfflinedEntries>(api.get(), queue.get());
    return offlinedEntries.get();
}

DriveState *DriveRig::makeDriveState()
{
    // A second call builds the new state before the old one is destroyed, and pointers from the
    // earlier call then dangle.
    drive = std::make_unique<DriveState>(api.get(), cache.get(), offline(), queue.get(), Dialogs::instance(),
                                         LoadingDialog::instance());
    return drive.get();
}

QList<FileEntryPtr> DriveRig::list(Json query)
{
    const QString text = awaitTask(api->loadEntries(std::move(query)));
    QList<FileEntryPtr> out;
    const Json body = parseJson(text.toUtf8());
    for (const Json &e : body.at("data"))
        out.append(std::make_shared<FileEntry>(FileEntry::fromJson(e)));
    return out;
}

FileEntryPtr DriveRig::createFolder(const QString &name, std::optional<qint64> parent)
{
    const std::optional<QString> p = parent ? std::optional<QString>(QString::number(*parent)) : std::nullopt;
    return std::make_shared<FileEntry>(awaitTask(api->createFolder(name, p)));
}

FileEntryPtr DriveRig::uploadFile(const QString &name, const QByteArray &content, std::optional<qint64> parent)
{
    const QString path = work.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    // Closing flushes the content to disk before the queue reads the file by its path.
    f.close();
    FileEntryPtr created;
    // Connected before the upload is queued, so an early completion is not missed. It takes
    // whichever upload completes, so no other may be running; on a timeout the result stays null.
    auto c = QObject::connect(queue.get(), &TransferQueue::uploadCompleted, [&created](FileEntryPtr e) { created = e; });
    awaitTask(queue->addUpload(FileUpload(path, parent ? std::optional<QString>(QString::number(*parent)) : std::nullopt)));
    waitFor([&] { return created != nullptr; });
    QObject::disconnect(c);
    return created;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool waitLoaded(DriveState *drive, int timeoutMs)
{
    return waitFor([drive] { return !drive->isLoading(); }, timeoutMs);
}

Json entryJson(qint64 id, const QString &name, const QString &type, std::optional<qint64> parentId)
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name.toStdString();
    j["file_name"] = QStringLiteral("f%1").arg(id).toStdString();
    j["file_size"] = 10;
    j["parent_id"] = parentId ? Json(*parentId) : Json(nullptr);
    j["created_at"] = "2024-01-01T10:00:00.000Z";
    // 1 + id % 9 keeps the day a single digit from 1 to 9: id 12 gives 2024-01-04, id 9 gives
    // 2024-01-01.
    j["updated_at"] = QStringLiteral("2024-01-0%1T10:00:00.000Z").arg(1 + id % 9).toStdString();
    j["path"] = std::to_string(id);
    j["type"] = type.toStdString();
    j["extension"] = type == QLatin1String("folder") ? Json(nullptr) : Json("txt");
    j["hash"] = QStringLiteral("h%1").arg(id).toStdString();
    return j;
}
