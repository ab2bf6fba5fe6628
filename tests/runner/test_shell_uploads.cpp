// Files handed to the program reach the drive's root through the shell channel:
// the program's end and the app's listener in process, against the real backend.
#include "auth/auth_state.h"
#include "core/json.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/screen_services.h"
#include "desktop/shell_channel.h"
#include "desktop/shell_upload_listener.h"
#include "desktop/windows.h"
#include "entries/file_entries_api.h"
#include "entries/file_entry.h"
#include "core/local_storage.h"
#include "program_shell.h"
#include "setup/app_setup.h"
#include "support/await.h"
#include "support/test_server.h"
#include "transfers/file_upload.h"
#include "transfers/transfer_queue.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Compared exactly with what the listener shows, so a changed wording there has to be repeated
// here. This one asks the user to sign in before uploading; the next says that no file to upload
// was found.
const QString signInFirst = QStringLiteral("برای آپلود فایلها ابتدا وارد حساب کاربری شوید.");
const QString noFile = QStringLiteral("فایلی برای آپلود پیدا نشد.");

// Records messages instead of showing them. Tests compare the whole list, so a message shown twice
// fails as well.
struct SnackBars : SnackBarPresenter
{
    QStringList shown;
    void presentSnackBar(const QString &message) override { shown.append(message); }
};

} // namespace

// The slots run in the order they are declared and share the members below. The first test makes
// the program's end and the listener, and later tests go on with both, with the signed-in account
// and with the files already on the server.
class TestShellUploads : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;
    Registry registry;
    Navigator navigator;
    SnackBars snackBars;
    ShellChannel channel;
    // Declared after the channel, the navigator and the snack bars because members are destroyed
    // in reverse order, and these two objects hold pointers to them.
    std::unique_ptr<ProgramShell> program;
    std::unique_ptr<ShellUploadListener> listener;

    // Writes a small file whose contents include its own name and returns its path, or an empty
    // string if it can't be opened. An existing file of that name is overwritten.
    QString file(const QString &name)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(name.toUtf8() + " contents\n");
        return path;
    }

    /// Names of the entries at the drive's root.
    QStringList rootNames()
    {
        // Only one page is requested, so this works as long as the root holds no more than 200
        // entries.
        Json query = Json::object();
        query["perPage"] = 200;
        // The list is loaded through the API, not taken from the transfer queue, so a name in it
        // shows that the file reached the drive.
        const QString text = awaitTask(registry.get<FileEntriesApi>()->loadEntries(std::move(query)));
        const Json body = parseJson(text.toUtf8());
        QStringList names;
        for (const Json &e : body.at("data"))
            names.append(FileEntry::fromJson(e).name);
        return names;
    }

    // True when no transfer is in progress, which also holds for an empty queue and for failed
    // uploads. Callers that need success look at the root's names afterwards.
    bool uploadsSettled()
    {
        for (const auto &[key, t] : registry.get<TransferQueue>()->transfers()->items()) {
            if (t->status == TransferQueueStatus::inProgress)
                return false;
        }
        return true;
    }

    /// Leaves the transfers screen a batch opened.
    void closeTransfers()
    {
        // Pops only when the transfers screen is on top, so calling it is harmless elsewhere, and
        // the next test can count how often that screen is opened.
        if (navigator.currentRoute() == QLatin1String("transfers"))
            navigator.pop();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The names and both XDG folders must be set before the app is set up, since Qt derives
        // its storage paths from them. They keep the test out of the user's own data.
        QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
        QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(server.start());
        AppSetupOptions o;
        o.configPath = server.writeConfig();
        o.secrets = std::make_unique<MemorySecretStore>();
        o.desktopNotifications = false;
        o.pushMessaging = false;
        // The same navigator and snack bars are later given to the listener, so the tests see what
        // the app and the listener do to them.
        o.screens = {&navigator, nullptr, &snackBars, nullptr};
        awaitTask(setUpApp(registry, std::move(o)));
        navigator.setInitialRoute(QStringLiteral("login"));
    }

    void pathsBeforeSignInGoOutRightAfterIt()
    {
        const QString early = file(QStringLiteral("before-sign-in.txt"));
        // Handed over before the app asked: they wait in the program.
        program = std::make_unique<ProgramShell>(&channel, QStringList{early});
        // The queue is passed as a function, so it is looked up when the listener needs it, not
        // while the listener is being built.
        listener = std::make_unique<ShellUploadListener>(&channel, registry.get<AuthState>(), &navigator, &snackBars,
                                                         [this] { return registry.get<TransferQueue>(); });
        // Already true here: the listener asks for the pending paths in its constructor.
        QVERIFY(program->appReady());
        QSignalSpy batches(listener.get(), &ShellUploadListener::batchQueued);
        QTRY_COMPARE_WITH_TIMEOUT(snackBars.shown, QStringList{signInFirst}, 3000);
        // Without a signed-in user the path is kept, not dropped, and no batch is announced.
        QCOMPARE(listener->pendingPaths(), QStringList{early});
        QCOMPARE(batches.size(), 0);

        Json form = Json::object();
        form["email"] = TestServer::demoEmail;
        form["password"] = TestServer::demoPassword;
        // Nothing is delivered after this, so signing in alone has to release the waiting path.
        awaitTask(registry.get<AuthState>()->login(form));
        QTRY_COMPARE_WITH_TIMEOUT(batches.size(), 1, 3000);
        // The signal's first argument is the number of files in the batch.
        QCOMPARE(batches.first().first().toInt(), 1);
        QVERIFY(listener->pendingPaths().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(navigator.currentRoute(), QStringLiteral("transfers"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(uploadsSettled(), 10000);
        QVERIFY(rootNames().contains(QStringLiteral("before-sign-in.txt")));
        closeTransfers();
    }

    void quickHandOffsMakeOneBatchWithoutRepeats()
    {
        QVERIFY(listener);
        QSignalSpy batches(listener.get(), &ShellUploadListener::batchQueued);
        QSignalSpy stack(&navigator, &Navigator::stackChanged);
        const QString a = file(QStringLiteral("batch-a.txt"));
        const QString b = file(QStringLiteral("batch-b.txt"));
        const QString c = file(QStringLiteral("batch-c.txt"));
        // A link to a file counts as the file; folders, links to them and missing paths do not.
        const QString link = home.filePath(QStringLiteral("link-to-c.txt"));
        QVERIFY(QFile::link(c, link));
        // The next test delivers this folder again, so it has to stay in place.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("folder")), home.filePath(QStringLiteral("link-to-folder"))));
        // The three deliveries come 200 ms apart and must still end in one batch, which needs a
        // batch delay longer than that gap.
        program->deliver({a, a});
        QTest::qWait(200);
        program->deliver({b, home.filePath(QStringLiteral("folder")), home.filePath(QStringLiteral("missing.txt"))});
        QTest::qWait(200);
        program->deliver({link, home.filePath(QStringLiteral("link-to-folder")), a});
        QTRY_COMPARE_WITH_TIMEOUT(batches.size(), 1, 3000);
        // Of the paths delivered, a comes three times, b once and c through its link. The folder,
        // the link to it and the missing path fall away, leaving three files.
        QCOMPARE(batches.first().first().toInt(), 3);
        // One more full delay with some margin, so that a second batch would have had time to
        // appear.
        QTest::qWait(ShellUploadListener::batchDelayMs + 200);
        QCOMPARE(batches.size(), 1);
        // The transfers screen was opened once.
        QCOMPARE(navigator.stack().count(QStringLiteral("transfers")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(uploadsSettled(), 10000);
        const QStringList names = rootNames();
        QCOMPARE(names.count(QStringLiteral("batch-a.txt")), 1);
        QCOMPARE(names.count(QStringLiteral("batch-b.txt")), 1);
        // Either the link's name or its target's is accepted, but only one entry may exist, since
        // c was delivered through the link alone.
        QCOMPARE(names.count(QStringLiteral("link-to-c.txt")) + names.count(QStringLiteral("batch-c.txt")), 1);
        QVERIFY(!names.contains(QStringLiteral("folder")));
        closeTransfers();
    }

    void nothingToUploadSaysSo()
    {
        QVERIFY(listener);
        QSignalSpy batches(listener.get(), &ShellUploadListener::batchQueued);
        // The sign-in message from the first test is still in the list and would spoil the exact
        // comparison below.
        snackBars.shown.clear();
        program->deliver({home.filePath(QStringLiteral("folder"))});
        QTRY_COMPARE_WITH_TIMEOUT(snackBars.shown, QStringList{noFile}, 3000);
        QCOMPARE(batches.size(), 0);
        QVERIFY(listener->pendingPaths().isEmpty());
        QVERIFY(navigator.currentRoute() != QLatin1String("transfers"));
    }

    void exitFromTheTrayWritesTheQueueDown()
    {
        TransferQueue *queue = registry.get<TransferQueue>();
        // No event loop runs between this call and the exit, so a timer can't have written the
        // entry to disk.
        queue->addUpload(FileUpload(file(QStringLiteral("queued-at-exit.txt")), std::nullopt));
        // Ended at once, before the queue's own delayed write.
        Windows windows(&registry);
        windows.exitProgram();
        QFile stored(LocalStorage::permanentFolder() + QStringLiteral("/transfer-queue.json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Looks for the new file's name because the queue file may exist from earlier uploads;
        // finding the file alone would prove nothing.
        QVERIFY(stored.readAll().contains("queued-at-exit.txt"));
        // Lets the transfer end while the server and the registry are still there.
        QTRY_VERIFY_WITH_TIMEOUT(uploadsSettled(), 10000);
    }

    void otherCallsAndShapesAreIgnored()
    {
        QVERIFY(listener);
        // The path is real and the shape is right, so only the method's name can be the reason for
        // ignoring it.
        channel.callApp(QStringLiteral("somethingElse"), QVariantList{file(QStringLiteral("x.txt"))});
        channel.callApp(QStringLiteral("uploadFiles"), QStringLiteral("/not/a/list"));
        // The right method with a list, but neither element is a string. QVariant would turn 42
        // into "42", so a careless conversion would show up as a pending path.
        channel.callApp(QStringLiteral("uploadFiles"), QVariantList{42, QVariantList{}});
        QVERIFY(listener->pendingPaths().isEmpty());
        // Removed, the listener leaves the channel.
        listener.reset();
        QVERIFY(!channel.hasAppHandler());
    }

    void cleanupTestCase()
    {
        // The listener holds the AuthState that came from the registry, so it goes first.
        // Resetting an empty pointer does nothing, which covers the case where the last test
        // already removed it.
        listener.reset();
        program.reset();
        registry.clear();
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestShellUploads)
#include "test_shell_uploads.moc"
