/*
 * Boots the whole app inside the test process against a local backend, with its storage folders
 * redirected under a temporary home. start points the environment there and brings the server up;
 * the private startApp then writes the config, the sign-in record and the list mode before the app
 * runs, because the app finds them at its start. After that the helpers act on the live app
 * through its window, Navigator and Registry, so they need a start that succeeded. Waiting is done
 * by running the event loop in this same thread.
 */
#include "support/screen_rig.h"

#include "core/app_http_client.h"
#include "core/json.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/preference_state.h"
#include "core/registry.h"
#include "entries/file_entries_api.h"
#include "main/startup.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/wait_until.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QTest>

// Returns the whole answer and leaves the client without a token, since startApp wants the user
// record to store. The client must outlive the task.
static QCoro::Task<Json> login(AppHttpClient *client)
{
    Json body = Json::object();
    body["email"] = TestServer::demoEmail;
    body["password"] = TestServer::demoPassword;
    body["token_name"] = "tests";
    co_return co_await client->post(QString::fromLatin1("auth/login"), body);
}

bool ScreenRig::start(const ScreenRigStart &how)
{
    // Set before anything looks up a storage path: Qt takes its data, config and temporary folders
    // from these variables.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
    // Temporary files need a folder that exists; Qt does not create the one TMPDIR names.
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    if (!server.start())
        return false;
    return startApp(how);
}

bool ScreenRig::startOnHome(const ScreenRigStart &how)
{
    // With signedIn false the app opens on "login", so this wait runs its full 15 seconds and the
    // result is false.
    if (!start(how) || !waitUntil([] { return Navigator::instance()->currentRoute() == QStringLiteral("/"); }, 15000))
        return false;
    // Comes after the start, so it overrides how.size.
    window()->resize(1280, 800);
    return true;
}

bool ScreenRig::restartApp(const ScreenRigStart &how)
{
    // Only the app ends; the server and the environment stay. With signedIn left true, startApp
    // signs the demo user in again and overwrites the stored record, so pass false to keep an
    // account the test has stored.
    abrinak::shutdownApp();
    return startApp(how);
}

bool ScreenRig::startApp(const ScreenRigStart &how)
{
    const QString config = server.writeConfig();
    if (how.signedIn) {
        // A stored sign-in with the token in the record: the app moves it to
        // the keychain (or keeps it for the run) and opens signed in.
        AppHttpClient client(server.url(), QStringLiteral("v1"));
        const Json res = awaitTask(login(&client));
        // Resolves to the same folders the app will open, thanks to the variables set in start.
        // The record must be written before the app starts.
        LocalStorage s;
        s.init();
        s.permanent.put(QStringLiteral("currentUser.json"),
                        QString::fromUtf8(dumpJson(res.at("bootstrapData").at("user"))));
    }
    // Written on every start, so a restart replaces a mode put by setListMode with how.listMode.
    QSettings().setValue(QStringLiteral("fileListMode"), how.listMode);
    QSettings().sync();
    abrinak::StartOptions o;
    o.configPath = config;
    // A size counts as empty when either side is zero or less, so 800 x 0 also leaves the app its
    // own size.
    if (!how.size.isEmpty()) {
        o.width = how.size.width();
        o.height = how.size.height();
    }
    abrinak::startApp(*qApp, o);
    // The engine can exist before its QML is loaded; window() is of use only once there is a root
    // object.
    if (!waitUntil([] { return abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty(); }))
        return false;
    if (how.activate) {
        window()->requestActivate();
        return QTest::qWaitForWindowActive(window());
    }
    return true;
}

void ScreenRig::stop()
{
    // The app goes first, so that it does not run on against a backend that is gone.
    abrinak::shutdownApp();
    server.stop();
}

QQuickWindow *ScreenRig::window() const
{
    return appWindow();
}

QQuickItem *ScreenRig::find(const QString &objectName) const
{
    return findVisible(objectName, ReusedDelegates::skipped);
}

bool ScreenRig::settledOn(const QString &route, int timeoutMs) const
{
    // The host is looked up afresh on each pass, as pages come and go while waiting. For route "/"
    // its object name is "route:/".
    return waitUntil([&] {
        QQuickItem *host = find(QStringLiteral("route:") + route);
        return Navigator::instance()->currentRoute() == route && host && host->property("loaded").toBool()
            && host->parentItem() && !host->parentItem()->property("busy").toBool() && topPage();
    }, timeoutMs);
}

QQuickItem *ScreenRig::waitFor(const QString &objectName, int timeoutMs) const
{
    QQuickItem *found = nullptr;
    // waitUntil evaluates the condition once more at its end, so found holds the latest lookup,
    // and null after a timeout.
    waitUntil([&] { return (found = find(objectName)) != nullptr; }, timeoutMs);
    return found;
}

void ScreenRig::click(QQuickItem *item, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    clickItem(item, modifiers, button);
}

void ScreenRig::longPress(QQuickItem *item)
{
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
    // qWait keeps events running while the button is down, which a press-and-hold timer needs in
    // order to fire.
    QTest::qWait(800);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centre);
}

void ScreenRig::screenshot(const QString &name) const
{
    saveScreenshot(name);
}

void ScreenRig::setListMode(const QString &mode)
{
    QSettings().setValue(QStringLiteral("fileListMode"), mode);
    QSettings().sync();
    // The running app holds its own PreferenceState, so it is initialised again, after the new
    // mode has been written.
    Registry::instance().get<PreferenceState>()->init();
}

FileEntriesApi *ScreenRig::api() const
{
    return Registry::instance().get<FileEntriesApi>();
}

FileEntry ScreenRig::createFolder(const QString &name, std::optional<qint64> parent)
{
    return awaitTask(api()->createFolder(name, parent ? std::optional<QString>(QString::number(*parent)) : std::nullopt));
}

FileEntryPtr ScreenRig::uploadEntry(const QString &name, const QByteArray &content, std::optional<qint64> parent)
{
    // A name may hold folders: "a/b.txt" makes uploads/a first. A repeated name overwrites the
    // earlier local file.
    const QString path = home.filePath(QStringLiteral("uploads/") + name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    // Closing flushes the buffered bytes, so the queue reads the file whole.
    f.close();
    TransferQueue *queue = Registry::instance().get<TransferQueue>();
    FileEntryPtr created;
    // Connected before the upload is queued, so a quick completion is not missed. The name check
    // passes over other uploads that finish meanwhile.
    auto c = QObject::connect(queue, &TransferQueue::uploadCompleted, [&created, name](const FileEntryPtr &e) {
        if (e->name == name)
            created = e;
    });
    awaitTask(queue->addUpload(FileUpload(path, parent ? std::optional<QString>(QString::number(*parent)) : std::nullopt)));
    // Only a completion ends this wait early; a failed upload takes the full 30 seconds and gives
    // a null entry.
    waitUntil([&] { return created != nullptr; }, 30000);
    // The handler writes to a local variable, so it must be gone before this method returns.
    QObject::disconnect(c);
    return created;
}

qint64 ScreenRig::upload(const QString &name, const QByteArray &content, std::optional<qint64> parent)
{
    const FileEntryPtr created = uploadEntry(name, content, parent);
    return created ? created->id : 0;
}

QStringList ScreenRig::namesIn(std::optional<qint64> folder, bool trash)
{
    Json q = Json::object();
    q["perPage"] = "100";
    if (folder)
        q["folderId"] = QString::number(*folder).toStdString();
    if (trash)
        q["deletedOnly"] = "true";
    // A body without "data" makes at() throw, so a bad answer does not pass for an empty folder.
    const Json body = parseJson(awaitTask(api()->loadEntries(q)).toUtf8());
    QStringList names;
    for (const Json &e : body.at("data"))
        names.append(QString::fromStdString(e.at("name").get<std::string>()));
    return names;
}
