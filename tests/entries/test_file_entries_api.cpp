// The entries API against the local backend, plus its two address builders.
#include "core/local_storage.h"
#include "entries/file_entries_api.h"
#include "support/support_signin.h"
#include "support/test_server.h"

#include <QTest>

using testsupport::signIn;
#include "support/await.h"

// The lifecycle, error and cancellation tests share one signed-in client and a local server, while
// the address test builds its own client and sends nothing.
class TestFileEntriesApi : public QObject
{
    Q_OBJECT
    TestServer server;
    std::unique_ptr<AppHttpClient> client;
    std::unique_ptr<FileEntriesApi> api;
    LocalStorage storage;

    // loadEntries hands back the body as text, so it is parsed here and the entries are taken from
    // its "data" member. A body without that member throws and fails the calling test.
    QList<FileEntry> listing(Json query)
    {
        const QString text = awaitTask(api->loadEntries(std::move(query)));
        const Json body = parseJson(text.toUtf8());
        QList<FileEntry> out;
        for (const Json &e : body.at("data"))
            out.append(FileEntry::fromJson(e));
        return out;
    }

    static bool hasId(const QList<FileEntry> &list, qint64 id)
    {
        return std::any_of(list.begin(), list.end(), [id](const FileEntry &e) { return e.id == id; });
    }

private Q_SLOTS:
    // The server has to be up before its address is asked for, and the sign-in gives the shared
    // client the access that the later calls need.
    void initTestCase()
    {
        QVERIFY(server.start());
        client = std::make_unique<AppHttpClient>(server.url(), QStringLiteral("v1"));
        api = std::make_unique<FileEntriesApi>(client.get(), &storage);
        signIn(client.get());
    }

    void addresses()
    {
        AppHttpClient c(QStringLiteral("https://drive.example"), QStringLiteral("v7"));
        c.setAccessToken(QStringLiteral("12|a/b+c"));
        FileEntriesApi a(&c, nullptr);
        FileEntry e1, e2;
        e1.hash = QStringLiteral("h1");
        e2.hash = QStringLiteral("h2");
        // The token goes in unencoded in the download address, encoded in the preview address.
        QCOMPARE(a.downloadUrl(QList<FileEntry>{e1, e2}),
                 QStringLiteral("https://drive.example/api/v7/file-entries/download/h1,h2?accessToken=12|a/b+c"));
        // Only the leading "secure/" is replaced; the second one belongs to the path and stays.
        // The version is v1 although the client is set to v7.
        e1.url = QStringLiteral("secure/uploads/secure/5");
        QCOMPARE(a.previewUrl(e1),
                 std::optional<QString>(QStringLiteral(
                     "https://drive.example/api/v1/uploads/secure/5?accessToken=12%7Ca%2Fb%2Bc")));
        // A full address is returned as it is, with no token added, so the token is not sent to
        // another host.
        e1.url = QStringLiteral("http://cdn.example/x.png");
        QCOMPARE(a.previewUrl(e1), std::optional<QString>(QStringLiteral("http://cdn.example/x.png")));
        e1.url.reset();
        QCOMPARE(a.previewUrl(e1), std::nullopt);
    }

    void folderLifecycle()
    {
        const FileEntry parent = awaitTask(api->createFolder(QStringLiteral("پوشه آزمون"), std::nullopt));
        QVERIFY(parent.isFolder());
        QCOMPARE(parent.parentId, std::nullopt);
        // The parent id goes in as text but is read back as a number, so both forms of the same id
        // appear here.
        const FileEntry child = awaitTask(api->createFolder(QStringLiteral("child"), QString::number(parent.id)));
        QCOMPARE(child.parentId, std::optional<qint64>(parent.id));

        // Newest first on page one keeps the fresh child within the 25 results that are read.
        Json q = Json::object();
        q["orderBy"] = "updatedAt";
        q["orderDir"] = "desc";
        q["page"] = "1";
        q["perPage"] = "25";
        q["folderId"] = QString::number(parent.id).toStdString();
        QVERIFY(hasId(listing(q), child.id));

        const FileEntry renamed = awaitTask(api->renameFile(child.id, QStringLiteral("renamed")));
        QCOMPARE(renamed.name, QStringLiteral("renamed"));
        QCOMPARE(renamed.description, std::nullopt);

        // Copying without a destination puts a new entry, with its own id, at the root. The copy
        // is then moved back, which shows that a move changes the parent given in the answer.
        const QList<FileEntry> copies = awaitTask(api->moveOrCopyEntries({child.id}, std::nullopt, EntryMoveType::copy));
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().id != child.id);
        QCOMPARE(copies.first().parentId, std::nullopt);
        const QList<FileEntry> moved = awaitTask(api->moveOrCopyEntries({copies.first().id}, parent.id, EntryMoveType::move));
        QCOMPARE(moved.first().parentId, std::optional<qint64>(parent.id));

        awaitTask(api->addToStarred({child.id}));
        // The folder filter is dropped so that the starred listing finds the child although it
        // lies inside another folder. The trash query below is built from this one and so has no
        // folder filter either.
        Json starred = q;
        starred.erase("folderId");
        starred["starredOnly"] = "true";
        QVERIFY(hasId(listing(starred), child.id));
        awaitTask(api->removeFromStarred({child.id}));
        QVERIFY(!hasId(listing(starred), child.id));

        // With false the entry goes to the trash and is not erased, which is why it can be listed
        // there and then restored.
        awaitTask(api->deleteFiles({child.id}, false));
        Json trash = starred;
        trash.erase("starredOnly");
        trash["deletedOnly"] = "true";
        QVERIFY(hasId(listing(trash), child.id));
        awaitTask(api->restoreEntries({child.id}));
        QVERIFY(!hasId(listing(trash), child.id));
    }

    void errorsReachTheCaller()
    {
        // The checks in the catch block run only if something is thrown. Without this flag, a
        // rename that wrongly succeeded would pass the test.
        bool threw = false;
        try {
            awaitTask(api->renameFile(Q_INT64_C(987654321), QStringLiteral("x")));
        } catch (const BackendError &e) {
            threw = true;
            QCOMPARE(e.status, 404);
            QVERIFY(!e.message.isEmpty());
        }
        QVERIFY(threw);
    }

    void cancelledListing()
    {
        // The token is cancelled before the call starts, so the outcome does not depend on how
        // fast the server answers.
        auto token = std::make_shared<CancelToken>();
        token->cancel();
        bool cancelled = false;
        try {
            awaitTask(api->loadEntries(Json::object(), token));
        } catch (const BackendError &e) {
            // The flag is copied from the error, so a failure of another kind, such as a refused
            // connection, does not count as a cancellation.
            cancelled = e.isCancel;
        }
        QVERIFY(cancelled);
    }
};

QTEST_GUILESS_MAIN(TestFileEntriesApi)
#include "test_file_entries_api.moc"
