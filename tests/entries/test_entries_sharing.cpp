// Sharing with people, shareable links and file contents through the entries
// API against the local backend: what each call changes, as read back.
#include "entries/file_entries_api.h"
#include "support/await.h"
#include "support/json_compare.h"
#include "support/support_signin.h"
#include "support/test_server.h"
#include "transfers/upload_manager.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::signIn;

namespace {

// The result points into the list that was passed in, so it is valid only until that list is
// changed or assigned again. It is null when no user has the address.
const FileEntryUser *userWithEmail(const QList<FileEntryUser> &users, const QString &email)
{
    for (const FileEntryUser &u : users)
        if (u.email == email)
            return &u;
    return nullptr;
}

// Takes the task by value and moves it into the wait. A task that succeeds yields an error with
// the text "no failure", so the caller's check on the status is what fails. Exceptions of other
// types are not caught and pass through.
BackendError failureOf(auto task)
{
    try {
        awaitTask(std::move(task));
    } catch (const BackendError &e) {
        return e;
    }
    return BackendError(QStringLiteral("no failure"));
}

} // namespace

// One server, one sign-in and one folder serve the whole class, and the tests run in the order
// they are declared. linkLifecycle relies on the folder having no link when it starts, so an
// earlier test must not leave one behind.
class TestEntriesSharing : public QObject
{
    Q_OBJECT
    TestServer server;
    std::unique_ptr<AppHttpClient> client;
    std::unique_ptr<FileEntriesApi> api;
    QTemporaryDir work;
    qint64 folderId = 0;

    // Writes the content to a temporary file, uploads it through the manager and waits for the end
    // in a local event loop. Returns null when the file cannot be opened, when the upload ends
    // without an entry, or when twenty seconds pass.
    FileEntryPtr upload(const QString &name, const QByteArray &content)
    {
        const QString path = work.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write(content);
        f.close();
        UploadManager uploads(api.get());
        FileEntryPtr created;
        bool ended = false;
        QEventLoop loop;
        uploads.enqueue(FileUpload(path, std::nullopt),
                        [&](UploadTaskStatus s, std::optional<int>, const QString &, FileEntryPtr e,
                            const std::optional<BackendError> &) {
                            // Reports with the running status are progress and are skipped. The
                            // first other status ends the wait, and the entry it brings, if there
                            // is one, becomes the result.
                            if (s == UploadTaskStatus::running)
                                return;
                            created = std::move(e);
                            ended = true;
                            loop.quit();
                        });
        // The loop is the timer's context object, so a timer still pending when this function
        // returns is dropped together with the loop.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        // The callback may already have run during enqueue. quit() has no effect on a loop that is
        // not running, so entering it then would block until the timer fires.
        if (!ended)
            loop.exec();
        return created;
    }

private Q_SLOTS:
    // Runs once before the tests. The order matters: the address is known after the server starts,
    // and the folder can be created after the sign-in.
    void initTestCase()
    {
        QVERIFY(server.start());
        client = std::make_unique<AppHttpClient>(server.url(), QStringLiteral("v1"));
        api = std::make_unique<FileEntriesApi>(client.get(), nullptr);
        signIn(client.get());
        folderId = awaitTask(api->createFolder(QStringLiteral("هم‌رسانی"), std::nullopt)).id;
    }

    void addChangeAndRemovePeople()
    {
        const QString friendMail = QStringLiteral("friend@abrinak.test");
        const QString otherMail = QStringLiteral("other@abrinak.test");
        QList<FileEntryUser> users
            = awaitTask(api->addUsers(folderId, {friendMail, otherMail}, SharedEntryPermissions(false, true, true)));
        // The owner and the two newcomers, with what they were given.
        QCOMPARE(users.size(), 3);
        const FileEntryUser *owner = userWithEmail(users, QString::fromLatin1(TestServer::demoEmail));
        QVERIFY(owner);
        QCOMPARE(owner->ownsEntry, std::optional<bool>(true));
        const FileEntryUser *buddy = userWithEmail(users, friendMail);
        QVERIFY(buddy && buddy->id);
        QCOMPARE(buddy->ownsEntry, std::optional<bool>(false));
        QCOMPARE(buddy->entryPermissions, SharedEntryPermissions(false, true, true));
        // The id is copied out because the next statement replaces the list, which would leave the
        // buddy and owner pointers dangling.
        const qint64 buddyId = *buddy->id;

        // The change must touch one person: the friend gains edit, while the other user keeps the
        // flags given at the start.
        users = awaitTask(api->changePermissions(folderId, buddyId, SharedEntryPermissions(true, true, true)));
        QCOMPARE(userWithEmail(users, friendMail)->entryPermissions, SharedEntryPermissions(true, true, true));
        QCOMPARE(userWithEmail(users, otherMail)->entryPermissions, SharedEntryPermissions(false, true, true));

        users = awaitTask(api->removeUser(folderId, buddyId));
        QCOMPARE(users.size(), 2);
        QVERIFY(!userWithEmail(users, friendMail));
        QVERIFY(userWithEmail(users, otherMail));

        // Someone without access cannot have their permissions changed.
        const BackendError gone = failureOf(api->changePermissions(folderId, buddyId, SharedEntryPermissions(true, true, true)));
        QCOMPARE(gone.status, 422);
    }

    void sharingErrorsCarryTheFields()
    {
        // The refusal is a validation error, and its details are keyed by the name of the request
        // member, "emails".
        const BackendError e = failureOf(api->addUsers(folderId, {QStringLiteral("not-an-address")}, SharedEntryPermissions(false, true, false)));
        QCOMPARE(e.status, 422);
        QVERIFY(e.errors.contains("emails"));
        // An entry id that does not exist gives 404, which keeps it apart from the 422 for a bad
        // value on an existing entry.
        const BackendError missing = failureOf(api->removeUser(Q_INT64_C(987654321), 1));
        QCOMPARE(missing.status, 404);
    }

    void linkLifecycle()
    {
        // No link yet: the answer's link is null.
        QVERIFY(awaitTask(api->fetchLink(folderId)).is_null());
        // Updating a link that does not exist is refused: the PUT really is a PUT.
        QCOMPARE(failureOf(api->crupdateLink(folderId, true, Json{{"allowEdit", true}})).status, 404);
        // The refused update must not have created a link as a side effect.
        QVERIFY(awaitTask(api->fetchLink(folderId)).is_null());

        // Creation names just one option, and editing is expected to come back as false. Request
        // members are in camel case and the answer's members in snake case.
        const Json created = awaitTask(api->crupdateLink(folderId, false, Json{{"allowDownload", true}}));
        const std::string hash = created.at("hash").get<std::string>();
        QVERIFY(!hash.empty());
        QCOMPARE(created.at("allow_download").get<bool>(), true);
        QCOMPARE(created.at("allow_edit").get<bool>(), false);

        // The update must change the existing link in place, so its id and hash stay the same as
        // after creation.
        const Json updated = awaitTask(api->crupdateLink(folderId, true, Json{{"allowEdit", true}, {"expiresAt", nullptr}}));
        JSON_COMPARE(updated.at("id"), created.at("id"));
        QCOMPARE(updated.at("hash").get<std::string>(), hash);
        QCOMPARE(updated.at("allow_edit").get<bool>(), true);
        QCOMPARE(updated.at("allow_download").get<bool>(), true); // left out, so kept

        const Json fetched = awaitTask(api->fetchLink(folderId));
        QCOMPARE(fetched.at("hash").get<std::string>(), hash);
        QCOMPARE(fetched.at("allow_edit").get<bool>(), true);

        awaitTask(api->deleteLink(folderId));
        QVERIFY(awaitTask(api->fetchLink(folderId)).is_null());
    }

    void fileContents()
    {
        // The text mixes Persian, Latin and line breaks, so a wrong decoding or a changed line
        // ending would show in the comparison.
        const QByteArray content = QStringLiteral("سطر اول\nsecond line\n").toUtf8();
        const FileEntryPtr entry = upload(QStringLiteral("note.txt"), content);
        QVERIFY(entry);
        QVERIFY(entry->url);
        QCOMPARE(awaitTask(api->getFileContents(*entry)), QString::fromUtf8(content));

        // The token travels in the address: a signed-out copy of the client is refused.
        AppHttpClient stranger(server.url(), QStringLiteral("v1"));
        // This client has no token but asks for the same entry address, so the missing token is
        // what leads to the 401.
        FileEntriesApi strangerApi(&stranger, nullptr);
        QCOMPARE(failureOf(strangerApi.getFileContents(*entry)).status, 401);
    }
};

QTEST_GUILESS_MAIN(TestEntriesSharing)
#include "test_entries_sharing.moc"
