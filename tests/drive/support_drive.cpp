/*
 * Assembles the drive objects on top of the signed-in backend rig and turns API tasks into plain
 * calls that wait for their result. start has to succeed first, since the later objects are built
 * from the client, API and queue pointers it leaves ready.
 */
#include "drive/support_drive.h"

#include "core/dialogs.h"
#include "support/support_signin.h"
#include "support/await.h"
#include "transfers/file_upload.h"

#include <QDir>
#include <QFile>
#include <QTest>

DriveRig::DriveRig() = default;

DriveRig::~DriveRig()
{
    // The drive state was given pointers to the offline store, cache and queue, so it is destroyed
    // before them.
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
    // Calling this again destroys the previous drive state, so pointers from earlier calls become
    // invalid.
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

bool waitLoaded(DriveState *drive, int timeoutMs)
{
    return waitUntil([drive] { return !drive->isLoading(); }, timeoutMs);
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
    // Spreads the dates over days 1 to 9 for non-negative ids: id 10 gives 1 + 10 % 9 = 2, hence
    // 2024-01-02.
    j["updated_at"] = QStringLiteral("2024-01-0%1T10:00:00.000Z").arg(1 + id % 9).toStdString();
    j["path"] = std::to_string(id);
    j["type"] = type.toStdString();
    j["extension"] = type == QLatin1String("folder") ? Json(nullptr) : Json("txt");
    j["hash"] = QStringLiteral("h%1").arg(id).toStdString();
    return j;
}
