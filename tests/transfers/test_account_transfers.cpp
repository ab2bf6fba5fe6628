// The queue of one account at a time, in the whole app against the local backend: after
// signing out and in as someone else, the last account's transfers are neither shown to
// the new one nor sent with its token, and they are back when their account is.
#include "support/app_test_main.h"
#include "support/await.h"
#include "support/screen_rig.h"
#include "support/wait_until.h"

#include "auth/auth_state.h"
#include "main/startup.h"
#include "core/app_http_client.h"
#include "core/local_storage.h"
#include "core/registry.h"
#include "entries/file_entries_api.h"
#include "transfers/transfer_queue.h"
#include "transfers/transfers_model.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

const QString otherEmail = QStringLiteral("sara@abrinak.test");

TransferQueue *queue()
{
    return Registry::instance().get<TransferQueue>();
}

AuthState *auth()
{
    return Registry::instance().get<AuthState>();
}

Json signInForm(const QString &email)
{
    Json form = Json::object();
    form["email"] = email.toStdString();
    form["password"] = TestServer::demoPassword;
    return form;
}

/// Signs out and in as `email` through the app's sign-in state (the account changes
/// at the sign-in: signing out only leaves for the sign-in page).
bool switchTo(const QString &email)
{
    auth()->logout();
    awaitTask(auth()->login(signInForm(email)));
    return waitUntil([&] { return auth()->user() && auth()->user()->email == email; });
}

QCoro::Task<Json> loginTask(AppHttpClient *client, QString email)
{
    Json body = signInForm(email);
    body["token_name"] = "tests";
    co_return co_await client->post(QString::fromLatin1("auth/login"), body);
}

/// A file in the rig's home, queued as an upload to the root and paused before it is sent.
QString queuePausedUpload(ScreenRig &rig, const QString &name)
{
    const QString path = rig.home.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QByteArray(64 * 1024, 'a') + name.toUtf8());
    f.close();
    FileUpload upload(path, std::nullopt);
    const QString key = upload.fingerprint().value_or(QString());
    queue()->addUpload(std::move(upload)); // it waits for the queue file before sending
    awaitTask(queue()->pauseTransfer(key));
    return key;
}

/// Every row's key on the transfers screen's model.
QStringList shownKeys()
{
    TransfersModel model;
    model.setQueue(queue());
    QStringList keys;
    for (int i = 0; i < model.rowCount(); ++i)
        keys.append(model.data(model.index(i), TransfersModel::KeyRole).toString());
    return keys;
}

} // namespace

class TestAccountTransfers : public QObject
{
    Q_OBJECT
    ScreenRig rig;

private Q_SLOTS:
    void initTestCase() { QVERIFY(rig.start()); }

    void anotherAccountNeitherSeesNorSendsTheLastOnesUploads()
    {
        const QString name = QStringLiteral("از حساب اول.bin");
        const QString key = queuePausedUpload(rig, name);
        QVERIFY(!key.isEmpty());
        QCOMPARE(queue()->transfer(key)->status, TransferQueueStatus::paused);
        QVERIFY(shownKeys().contains(key));

        QVERIFY(switchTo(otherEmail));
        QVERIFY2(shownKeys().isEmpty(), qPrintable(shownKeys().join(QLatin1String(", "))));
        QVERIFY(!queue()->transfer(key));
        // Resuming and retrying what the screen could hold reaches nothing of the last account.
        awaitTask(queue()->resumeTransfer(key));
        awaitTask(queue()->resumeTransfer(key, true));
        for (const auto &[k, t] : queue()->transfers()->items())
            awaitTask(queue()->resumeTransfer(k));
        // A file of the new account's own, sent after them, is in once theirs would be.
        QVERIFY(rig.upload(QStringLiteral("حساب دوم.txt"), "b", std::nullopt) > 0);
        const QStringList inOthersDrive = rig.namesIn(std::nullopt);
        QVERIFY(inOthersDrive.contains(QStringLiteral("حساب دوم.txt")));
        QVERIFY2(!inOthersDrive.contains(name), qPrintable(inOthersDrive.join(QLatin1String(", "))));

        // Back as the first account: its paused upload is there as it was, and goes into its drive.
        QVERIFY(switchTo(QString::fromLatin1(TestServer::demoEmail)));
        QVERIFY(shownKeys().contains(key));
        QVERIFY(!shownKeys().contains(QStringLiteral("حساب دوم.txt")));
        const FileTransferPtr t = queue()->transfer(key);
        QVERIFY(t);
        QCOMPARE(t->status, TransferQueueStatus::paused);
        awaitTask(queue()->resumeTransfer(key));
        QVERIFY(waitUntil([&] { return t->status == TransferQueueStatus::completed; }));
        QVERIFY(rig.namesIn(std::nullopt).contains(name));
    }

    void aStoredQueueOfAnotherAccountIsNotSentAtStart()
    {
        // The first account leaves an upload that was running when the app ended.
        const QString name = QStringLiteral("در صف حساب اول.bin");
        const QString key = queuePausedUpload(rig, name);
        QVERIFY(!key.isEmpty());
        queue()->flush();
        abrinak::shutdownApp();
        LocalStorage storage;
        storage.init();
        const QString file = QString::fromLatin1(TransferQueue::queueKey);
        Json doc = parseJson(storage.permanent.get(file).value_or(QString()).toUtf8());
        QVERIFY(doc.contains(key.toStdString()));
        doc[key.toStdString()]["status"] = "inProgress";
        storage.permanent.put(file, QString::fromUtf8(dumpJson(doc)));

        // The other account is the one signed in at the next start.
        AppHttpClient client(rig.server.url(), QStringLiteral("v1"));
        const Json res = awaitTask(loginTask(&client, otherEmail));
        storage.permanent.put(QString::fromLatin1(AuthState::recordKey),
                              QString::fromUtf8(dumpJson(res.at("bootstrapData").at("user"))));
        QVERIFY(rig.restartApp({.signedIn = false}));
        QVERIFY(waitUntil([] { return auth()->isRestored() && auth()->hasUser(); }));
        QCOMPARE(auth()->user()->email, otherEmail);
        QVERIFY(waitUntil([] { return queue()->isRestored(); }));
        // Only the other account's own (its upload of the first case) is on the screen.
        QVERIFY(!shownKeys().contains(key));
        for (const QString &shown : shownKeys())
            QCOMPARE(queue()->transfer(shown)->userId, auth()->user()->id);

        QVERIFY(rig.upload(QStringLiteral("بعد از شروع.txt"), "b", std::nullopt) > 0);
        const QStringList inOthersDrive = rig.namesIn(std::nullopt);
        QVERIFY(inOthersDrive.contains(QStringLiteral("بعد از شروع.txt")));
        QVERIFY2(!inOthersDrive.contains(name), qPrintable(inOthersDrive.join(QLatin1String(", "))));
        // Still in the file for its own account.
        queue()->flush();
        const Json after = parseJson(storage.permanent.get(file).value_or(QString()).toUtf8());
        QVERIFY(after.contains(key.toStdString()));
        QCOMPARE(after[key.toStdString()]["status"].get<std::string>(), std::string("inProgress"));
    }

    void cleanupTestCase() { rig.stop(); }
};

ABRINAK_APP_TEST_MAIN(TestAccountTransfers)
#include "test_account_transfers.moc"
