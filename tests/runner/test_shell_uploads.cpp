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

#include <sys/stat.h>

namespace {

// The listener's messages are compared as whole strings, so these must match its wording exactly.
// This one asks the user to sign in before uploading; the next says that no file to upload was
// found.
const QString signInFirst = QStringLiteral("برای آپلود فایلها ابتدا وارد حساب کاربری شوید.");
const QString noFile = QStringLiteral("فایلی برای آپلود پیدا نشد.");

// Records messages in the order they are shown. Tests clear the list before they act, so that they
// can compare it as a whole.
struct SnackBars : SnackBarPresenter
{
    QStringList shown;
    void presentSnackBar(const QString &message) override { shown.append(message); }
};

} // namespace

// The slots build on each other and run in the order they are declared. The first test creates the
// program's end and the listener, the later ones go on using both signed in, and the last test
// removes the listener. A new test that needs the listener has to stand before that one.
class TestShellUploads : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;
    Registry registry;
    Navigator navigator;
    SnackBars snackBars;
    ShellChannel channel;
    // Declared after the channel, navigator and registry, so that these two are destroyed before
    // the objects they were given.
    std::unique_ptr<ProgramShell> program;
    std::unique_ptr<ShellUploadListener> listener;

    // Makes a file whose text is its own name plus " contents", and returns its path, or an empty
    // string if it cannot be opened. It does not create folders, so the parent must exist. The
    // file is closed on return, which puts the text on disk before the path is handed on.
    QString file(const QString &name)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(name.toUtf8() + " contents\n");
        return path;
    }

    /// Names of the entries at the drive's root, or in the folder of that id.
    QStringList rootNames(std::optional<qint64> folder = std::nullopt)
    {
        Json query = Json::object();
        query["perPage"] = 200;
        // The root is asked for by leaving folderId out, not by sending a special id.
        if (folder)
            query["folderId"] = std::to_string(*folder);
        const QString text = awaitTask(registry.get<FileEntriesApi>()->loadEntries(std::move(query)));
        const Json body = parseJson(text.toUtf8());
        QStringList names;
        for (const Json &e : body.at("data"))
            names.append(FileEntry::fromJson(e).name);
        return names;
    }

    /// The id of the entry named `name` in the folder (none: the root).
    std::optional<qint64> idOf(const QString &name, std::optional<qint64> folder = std::nullopt)
    {
        // Reads one page of up to 200 entries, like rootNames(), and returns the first match.
        Json query = Json::object();
        query["perPage"] = 200;
        if (folder)
            query["folderId"] = std::to_string(*folder);
        const Json body = parseJson(awaitTask(registry.get<FileEntriesApi>()->loadEntries(std::move(query))).toUtf8());
        for (const Json &e : body.at("data"))
            if (FileEntry::fromJson(e).name == name)
                return FileEntry::fromJson(e).id;
        return std::nullopt;
    }

    // True when no transfer is in progress, which also holds for an empty queue and for failed
    // uploads. Callers therefore wait for the batch first, and look at the drive afterwards to
    // learn whether the files arrived.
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
        // Pops only when the transfers screen is on top, so a test that did not open it loses no
        // other screen.
        if (navigator.currentRoute() == QLatin1String("transfers"))
            navigator.pop();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The names and the two XDG folders come before setUpApp(), because Qt derives the app's
        // data and config paths from them. Set later, files could land in the real home folder
        // instead of the temporary one.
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
        // The fields are filled by position: this app has a navigator and a snack bar presenter,
        // and the other two services are null.
        o.screens = {&navigator, nullptr, &snackBars, nullptr};
        awaitTask(setUpApp(registry, std::move(o)));
        navigator.setInitialRoute(QStringLiteral("login"));
    }

    void pathsBeforeSignInGoOutRightAfterIt()
    {
        const QString early = file(QStringLiteral("before-sign-in.txt"));
        // Handed over before the app asked: they wait in the program.
        program = std::make_unique<ProgramShell>(&channel, QStringList{early});
        // The queue is passed as a function, so it is looked up in the registry when the listener
        // wants it and not while the listener is being built.
        listener = std::make_unique<ShellUploadListener>(&channel, registry.get<AuthState>(), &navigator, &snackBars,
                                                         [this] { return registry.get<TransferQueue>(); });
        // Already true with no turn of the event loop in between, so the listener asks for the
        // waiting paths while it is constructed.
        QVERIFY(program->appReady());
        QSignalSpy batches(listener.get(), &ShellUploadListener::batchQueued);
        // Signed out, the listener tells the user once, keeps the path and queues nothing.
        QTRY_COMPARE_WITH_TIMEOUT(snackBars.shown, QStringList{signInFirst}, 3000);
        QCOMPARE(listener->pendingPaths(), QStringList{early});
        QCOMPARE(batches.size(), 0);

        Json form = Json::object();
        form["email"] = TestServer::demoEmail;
        form["password"] = TestServer::demoPassword;
        // Nothing is delivered again after this. The batch must come from the change of sign-in
        // state alone.
        awaitTask(registry.get<AuthState>()->login(form));
        QTRY_COMPARE_WITH_TIMEOUT(batches.size(), 1, 3000);
        // The signal's argument is the number of files queued.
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
        // A link to a file counts as the file; a folder and a link to one are folders.
        const QString link = home.filePath(QStringLiteral("link-to-c.txt"));
        QVERIFY(QFile::link(c, link));
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("folder")), home.filePath(QStringLiteral("link-to-folder"))));
        snackBars.shown.clear();
        // The three deliveries follow each other at 200 ms and have to be gathered into one batch.
        // If the listener's delay were made shorter than these gaps, the paths would split into
        // several batches and the test would fail.
        program->deliver({a, a});
        QTest::qWait(200);
        program->deliver({b, home.filePath(QStringLiteral("folder")), home.filePath(QStringLiteral("missing.txt"))});
        QTest::qWait(200);
        program->deliver({link, home.filePath(QStringLiteral("link-to-folder")), a});
        QTRY_COMPARE_WITH_TIMEOUT(batches.size(), 1, 3000);
        // Eight paths were handed over. Both repeats of batch-a.txt fall away, the missing path is
        // not queued, and the folder and the link to it are empty and hold no files. That leaves
        // batch-a.txt, batch-b.txt and the link to batch-c.txt, which is 3.
        QCOMPARE(batches.first().first().toInt(), 3);
        // Waits out one more full delay to show that no second batch follows.
        QTest::qWait(ShellUploadListener::batchDelayMs + 200);
        QCOMPARE(batches.size(), 1);
        // The transfers screen was opened once; the missing path was named.
        QCOMPARE(navigator.stack().count(QStringLiteral("transfers")), 1);
        // U+2068 and U+2069 isolate the file name, so that its Latin letters do not upset the
        // order of the right-to-left sentence around it.
        QCOMPARE(snackBars.shown, QStringList{QStringLiteral("\"\u2068missing.txt\u2069\" پیدا نشد.")});
        QTRY_VERIFY_WITH_TIMEOUT(uploadsSettled(), 10000);
        const QStringList names = rootNames();
        QCOMPARE(names.count(QStringLiteral("batch-a.txt")), 1);
        QCOMPARE(names.count(QStringLiteral("batch-b.txt")), 1);
        // The linked file may appear under the link's name or its target's, but just once.
        QCOMPARE(names.count(QStringLiteral("link-to-c.txt")) + names.count(QStringLiteral("batch-c.txt")), 1);
        // Empty folders are made on the drive even though they add nothing to the count of files.
        QCOMPARE(names.count(QStringLiteral("folder")), 1);
        QCOMPARE(names.count(QStringLiteral("link-to-folder")), 1);
        closeTransfers();
    }

    void foldersAreUploadedAsFolders()
    {
        // A folder handed over is made again in the drive with what it holds, as the
        // command line's put does; what is not a regular file inside it is said.
        QVERIFY(listener);
        // Both folders must exist before file() is called for paths inside them.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("album/inner")));
        file(QStringLiteral("album/one.jpg"));
        file(QStringLiteral("album/inner/two.jpg"));
        QVERIFY(::mkfifo(QFile::encodeName(home.filePath(QStringLiteral("album/pipe"))).constData(), 0600) == 0);
        QSignalSpy batches(listener.get(), &ShellUploadListener::batchQueued);
        snackBars.shown.clear();
        program->deliver({home.filePath(QStringLiteral("album"))});
        QTRY_COMPARE_WITH_TIMEOUT(batches.size(), 1, 5000);
        // The two pictures count; the folders and the pipe do not.
        QCOMPARE(batches.first().first().toInt(), 2);
        QCOMPARE(snackBars.shown,
                 QStringList{QStringLiteral("\"\u2068pipe\u2069\" آپلود نشد؛ فقط فایل ها و پوشه ها آپلود می شوند.")});
        QTRY_VERIFY_WITH_TIMEOUT(uploadsSettled(), 10000);
        const std::optional<qint64> album = idOf(QStringLiteral("album"));
        QVERIFY(album);
        // The whole list is compared, so this also shows that the pipe left no entry.
        QCOMPARE(rootNames(album), (QStringList{QStringLiteral("inner"), QStringLiteral("one.jpg")}));
        const std::optional<qint64> inner = idOf(QStringLiteral("inner"), album);
        QVERIFY(inner);
        QCOMPARE(rootNames(inner), QStringList{QStringLiteral("two.jpg")});
        closeTransfers();
    }

    void specialFilesAreNeverRead()
    {
        // A FIFO would hang the reader, /dev/zero never ends, and /proc files read empty:
        // none is uploaded, and the user is told. Nothing at all found says so.
        QVERIFY(listener);
        const QString fifo = home.filePath(QStringLiteral("a-fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QSignalSpy batches(listener.get(), &ShellUploadListener::batchQueued);
        snackBars.shown.clear();
        // The FIFO and /dev/zero can be told by their type, but /proc/self/environ presents itself
        // as a regular file of size 0, so a check of the type alone would let it through.
        const QStringList handed{fifo, QStringLiteral("/dev/zero"), QStringLiteral("/proc/self/environ"),
                                 QStringLiteral("/proc/self/mem")};
        program->deliver(handed);
        QTRY_COMPARE_WITH_TIMEOUT(snackBars.shown.size(), 1, 3000);
        // Four refused items are reported as a number in one message; the single pipe in the
        // folder test was reported by name.
        QCOMPARE(snackBars.shown.first(), QStringLiteral("4 مورد آپلود نشد؛ فقط فایل ها و پوشه ها آپلود می شوند."));
        snackBars.shown.clear();
        // With nothing else in the batch, a missing path gives the general message and not the one
        // that names the file.
        program->deliver({home.filePath(QStringLiteral("nothing-here.txt"))});
        QTRY_COMPARE_WITH_TIMEOUT(snackBars.shown, QStringList{noFile}, 3000);
        QCOMPARE(batches.size(), 0);
        // Looks through the queue itself, since a transfer could have been added without a
        // batchQueued signal.
        for (const auto &[key, t] : registry.get<TransferQueue>()->transfers()->items())
            if (const auto up = std::dynamic_pointer_cast<UploadTransfer>(t))
                QVERIFY(!handed.contains(up->fileUpload.path()));
        QVERIFY(listener->pendingPaths().isEmpty());
        QVERIFY(navigator.currentRoute() != QLatin1String("transfers"));
    }

    void exitFromTheTrayWritesTheQueueDown()
    {
        TransferQueue *queue = registry.get<TransferQueue>();
        // Goes into the queue directly, without the listener, so there is no batch to wait for.
        queue->addUpload(FileUpload(file(QStringLiteral("queued-at-exit.txt")), std::nullopt));
        // Ended at once, before the queue's own delayed write.
        Windows windows(&registry);
        windows.exitProgram();
        // Read straight after exitProgram() with no turn of the event loop, so the file must have
        // been written inside that call.
        QFile stored(LocalStorage::permanentFolder() + QStringLiteral("/transfer-queue.json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("queued-at-exit.txt"));
        // Lets the upload end before the later slots take the listener and the registry apart.
        QTRY_VERIFY_WITH_TIMEOUT(uploadsSettled(), 10000);
    }

    void otherCallsAndShapesAreIgnored()
    {
        QVERIFY(listener);
        // The path is a real file, so the method name is the one reason to ignore this call. The
        // next two have the right name but carry a string instead of a list, and a list whose
        // items are not strings.
        channel.callApp(QStringLiteral("somethingElse"), QVariantList{file(QStringLiteral("x.txt"))});
        channel.callApp(QStringLiteral("uploadFiles"), QStringLiteral("/not/a/list"));
        channel.callApp(QStringLiteral("uploadFiles"), QVariantList{42, QVariantList{}});
        QVERIFY(listener->pendingPaths().isEmpty());
        // Removed, the listener leaves the channel.
        listener.reset();
        QVERIFY(!channel.hasAppHandler());
    }

    void cleanupTestCase()
    {
        // The listener goes before the registry is cleared, because it was given the registry's
        // AuthState. Resetting it again after the last test does nothing.
        listener.reset();
        program.reset();
        registry.clear();
    }
};

QTEST_GUILESS_MAIN(TestShellUploads)
#include "test_shell_uploads.moc"
