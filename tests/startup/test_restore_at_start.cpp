// A start with a stored sign-in finishes what the last run left unfinished before
// any screen is opened: the whole app in process, offscreen, as the program starts
// it, against the real local backend, with the keychain on a private session bus.
#include "auth/auth_state.h"
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "entries/file_entries_api.h"
#include "main/startup.h"
#include "support/await.h"
#include "support/private_keyring.h"
#include "support/test_server.h"
#include "transfers/transfer_queue.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeRandomFile(const QString &path, qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != size)
        return {};
    return path;
}

/// Notes whether the transfer queue already exists when the first page is made (the
/// window itself is built while the keychain is read, before the queue can start).
class FirstPageWatcher : public QObject
{
public:
    bool seen = false;
    bool queueMade = false;

protected:
    bool eventFilter(QObject *o, QEvent *) override
    {
        if (!seen && qobject_cast<QQuickItem *>(o) && o->objectName().startsWith(QLatin1String("route:"))) {
            seen = true;
            queueMade = Registry::instance().isCreated<TransferQueue>();
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

class TestRestoreAtStart : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    PrivateKeyring keyring;
    TestServer server;

    void startApp()
    {
        abrinak::StartOptions o;
        o.configPath = server.writeConfig();
        abrinak::startApp(*qApp, o);
        QTRY_VERIFY_WITH_TIMEOUT(abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty(), 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        QVERIFY2(keyring.start(home.path(), &why), qPrintable(why));
        QVERIFY(server.start());
    }

    void cleanupTestCase()
    {
        abrinak::shutdownApp();
        keyring.stop();
    }

    void interruptedTransfersFinishWithoutAScreen()
    {
        // The last run: the user signed in and uploaded a file, which is what gets
        // downloaded below.
        startApp();
        Json form = Json::object();
        form["email"] = TestServer::demoEmail;
        form["password"] = TestServer::demoPassword;
        AuthState *auth = Registry::instance().get<AuthState>();
        QSignalSpy stored(auth, &AuthState::recordWritten);
        awaitTask(auth->login(form));
        QVERIFY(stored.wait(10000)); // the token in the keychain, the record on disk
        const QByteArray source = fileBytes(writeRandomFile(home.filePath(QStringLiteral("source.bin")), 3 << 20, 11));
        QVERIFY(!source.isEmpty());
        TransferQueue *lastQueue = Registry::instance().get<TransferQueue>();
        FileEntryPtr entry;
        connect(lastQueue, &TransferQueue::uploadCompleted, this, [&entry](FileEntryPtr e) { entry = e; });
        awaitTask(lastQueue->addUpload(FileUpload(home.filePath(QStringLiteral("source.bin")), std::nullopt)));
        QTRY_VERIFY_WITH_TIMEOUT(entry, 20000);
        abrinak::shutdownApp();

        // Killed in the middle of a download and an upload: the queue file as it was left.
        const QString dest = home.filePath(QStringLiteral("downloads/source.bin"));
        QDir().mkpath(QFileInfo(dest).path());
        const QString uploadPath = writeRandomFile(home.filePath(QStringLiteral("report.bin")), 2 << 20, 12);
        DownloadTransfer down(entry, downloadKey(dest), dest, FileTransferType::download);
        down.taskId = QStringLiteral("dead-1");
        UploadTransfer up{FileUpload(uploadPath, std::nullopt)};
        up.taskId = QStringLiteral("dead-2");
        Json doc = Json::object();
        doc[down.key().toStdString()] = down.toJson();
        doc[up.key().toStdString()] = up.toJson();
        QCOMPARE(doc.size(), size_t(2));
        LocalStorage storage;
        storage.init();
        storage.permanent.putBytes(QString::fromLatin1(TransferQueue::queueKey), dumpJson(doc));

        // This run: the queue is there before the first page, and both finish
        // while nothing but home is open.
        FirstPageWatcher watcher;
        qApp->installEventFilter(&watcher);
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.seen, 20000);
        QVERIFY(watcher.queueMade);
        QVERIFY(Registry::instance().get<AuthState>()->hasUser());
        TransferQueue *queue = Registry::instance().get<TransferQueue>();
        const auto finished = [queue](const QString &key) {
            const FileTransferPtr t = queue->transfer(key);
            return t && t->status == TransferQueueStatus::completed;
        };
        QTRY_VERIFY_WITH_TIMEOUT(finished(down.key()) && finished(up.key()), 30000);
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("/")});

        QCOMPARE(sha256(fileBytes(dest)), sha256(source));
        // What the backend now holds under the created entry is the local file.
        const FileEntryPtr created = queue->transfer(up.key())->fileEntry;
        QVERIFY(created);
        QCOMPARE(created->name, QStringLiteral("report.bin"));
        QNetworkRequest request(QUrl(Registry::instance().get<FileEntriesApi>()->downloadUrl(QList<FileEntry>{*created})));
        for (const auto &[name, value] : Registry::instance().get<AppHttpClient>()->authHeaders())
            request.setRawHeader(name, value);
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(request);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(sha256(reply->readAll()), sha256(fileBytes(uploadPath)));
        reply->deleteLater();
    }
};

int main(int argc, char **argv)
{
    QApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
    QApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
    QApplication app(argc, argv);
    TestRestoreAtStart t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_restore_at_start.moc"
