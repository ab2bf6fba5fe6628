// The context actions, the destination picker, the name dialog and the search
// filters against the local backend, through the same state objects the screens use.
#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/navigator.h"
#include "drive/upload_picker.h"
#include "support/fake_file_chooser.h"
#include "drive/destination_picker_state.h"
#include "drive/drive_context_actions.h"
#include "drive/drive_objects.h"
#include "drive/entry_cache.h"
#include "drive/entry_name_dialog_state.h"
#include "entries/file_entries_api.h"
#include "drive/search_state.h"
#include "drive/support_drive.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Runs drive actions, dialogs and searches end to end against one backend, sign-in and drive state
// shared by the whole class. initTestCase builds these once; most tests then call openFreshFolder,
// which gives them a folder of their own and makes it the page on display. Results are checked on
// both sides: in the drive state and snack bar, and by listing the backend again. Dialogs,
// Navigator and DownloadLocation are single instances, so messages and routes carry over from one
// test to the next.
class TestDriveActions : public QObject
{
    Q_OBJECT
    DriveRig rig;
    // Borrowed from the rig, which owns the object; a further makeDriveState call would leave this
    // pointer, and those held by the picker and actions, invalid.
    DriveState *drive = nullptr;
    std::unique_ptr<DestinationPickerState> picker;
    // Declared after the rig and the picker it points to, so it is destroyed before both.
    std::unique_ptr<DriveContextActions> actions;
    // The connection that currently answers confirmations, kept so that a new answer can replace
    // it.
    QMetaObject::Connection answering;
    // Keeps folder and file names distinct across tests, as the backend refuses a second folder of
    // the same name.
    int folderSerial = 0;

    // Makes every later confirmation get the same answer until the next call. The previous
    // connection is dropped first; otherwise one request would be answered twice, perhaps with
    // both yes and no.
    void answerConfirmations(bool confirm)
    {
        QObject::disconnect(answering);
        answering = connect(Dialogs::instance(), &Dialogs::confirmationRequested, this, [confirm](int id) {
            // Answers from the event loop rather than inside the signal, so the code that asked
            // has returned from emitting and can be waiting for the reply.
            QTimer::singleShot(0, [id, confirm] { Dialogs::instance()->answerConfirmation(id, confirm); });
        });
    }
    /// A fresh folder with two text files, opened in the drive state.
    FileEntryPtr openFreshFolder(FileEntryPtr *a = nullptr, FileEntryPtr *b = nullptr)
    {
        FileEntryPtr folder = rig.createFolder(QStringLiteral("actions-%1").arg(++folderSerial));
        FileEntryPtr x = rig.uploadFile(QStringLiteral("a%1.txt").arg(folderSerial), "alpha", folder->id);
        FileEntryPtr y = rig.uploadFile(QStringLiteral("b%1.txt").arg(folderSerial), "beta", folder->id);
        drive->openPage(std::make_shared<FolderPage>(folder));
        // The count is checked as well as the loading flag, because the page is ready for the
        // tests only once both uploaded files are listed.
        waitUntil([this] { return !drive->isLoading() && drive->entryCount() == 2; });
        // Hands out the cache's shared record rather than the one returned by the upload. Actions
        // change the cached record in place, so the test sees a new name or star through the same
        // pointer.
        if (a)
            *a = rig.cache->get(x->id);
        if (b)
            *b = rig.cache->get(y->id);
        return folder;
    }
    // Runs one action and tells whether it finished within 20 seconds. The spy exists before the
    // action starts, and its count is read before waiting, because an action that finishes at once
    // has already emitted and wait would only notice a later signal.
    bool run(DriveContextAction action, const QList<FileEntryPtr> &entries)
    {
        QSignalSpy done(actions.get(), &DriveContextActions::finished);
        actions->run(action, entries);
        return done.count() > 0 || done.wait(20000);
    }

private Q_SLOTS:
    // The end is where the preselected part of a name stops. For a file that is the last dot:
    // "report.final.pdf" gives 12, the length of "report.final". A leading dot starts no
    // extension, so ".bashrc" is selected whole, and so is a folder name, dot or not.
    void renameSelection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("end");
        QTest::newRow("file") << "report.final.pdf" << false << 12;
        QTest::newRow("no extension") << "README" << false << 6;
        QTest::newRow("dot file") << ".bashrc" << false << 7;
        QTest::newRow("folder with a dot") << "v1.2" << true << 4;
    }
    void renameSelection()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(int, end);
        QCOMPARE(EntryNameDialogState::nameSelectionEnd(name, folder), end);
    }

    // The order matters: routes are registered before the initial route is set, and the drive
    // state exists before the picker and the actions that are given pointers to it.
    void initTestCase()
    {
        QVERIFY(rig.start());
        registerDriveListRoutes(*Navigator::instance());
        registerDrivePageRoutes(*Navigator::instance());
        Navigator::instance()->setInitialRoute(QStringLiteral("/"));
        drive = rig.makeDriveState();
        QVERIFY(waitLoaded(drive));
        picker = std::make_unique<DestinationPickerState>(drive, Navigator::instance(), Dialogs::instance(),
                                                          LoadingDialog::instance());
        // The nullptr fills the place where unshareThreeEntries passes a function returning the
        // user's id; the actions run through this object do without one.
        actions = std::make_unique<DriveContextActions>(drive, rig.queue.get(), rig.offline(), nullptr, picker.get(),
                                                        Navigator::instance(), Dialogs::instance(), Dialogs::instance());
        // Sends downloads into the rig's work folder, where downloadTwoEntries looks for them.
        DownloadLocation::instance()->set(rig.work.filePath(QStringLiteral("downloads")));
    }

    void createFolderAndServerMessageUnderTheField()
    {
        const FileEntryPtr folder = openFreshFolder();
        EntryNameDialogState dialog(drive);
        dialog.setFileType(QStringLiteral("folder"));
        QCOMPARE(dialog.title(), QStringLiteral("ساخت پوشه"));
        QCOMPARE(dialog.submitLabel(), QStringLiteral("ایجاد جدید"));
        QSignalSpy done(&dialog, &EntryNameDialogState::done);
        const FileEntryPtr created = awaitTask(dialog.submitTask(QStringLiteral("new folder")));
        QVERIFY(created);
        QCOMPARE(done.count(), 1);
        QCOMPARE(created->parentId, std::optional<qint64>(folder->id));
        // The new folder comes ahead of the two text files that were already listed.
        QCOMPARE(drive->entryIds().first(), created->id); // folders first
        // The same name again: the server's message shows under the field.
        awaitTask(dialog.submitTask(QStringLiteral("new folder")));
        QCOMPARE(dialog.nameError(), QStringLiteral("پوشه ای با این نام وجود دارد."));
        QVERIFY(!dialog.submitting());
        // Still 1: a refused name leaves the dialog open for another try, so done is emitted for
        // the success alone.
        QCOMPARE(done.count(), 1);
        // An empty name is sent as it is; the backend answers.
        awaitTask(dialog.submitTask(QString()));
        QCOMPARE(dialog.nameError(), QStringLiteral("نام نمی تواند خالی باشد."));
    }

    void renameShowsTheNewNameOrTheServerMessage()
    {
        FileEntryPtr a;
        openFreshFolder(&a);
        EntryNameDialogState dialog(drive);
        dialog.setEntryId(a->id);
        QCOMPARE(dialog.title(), QStringLiteral("تغییر نام فایل"));
        QCOMPARE(dialog.initialName(), a->name);
        // The same dialog is used for the refused and the accepted name, which shows that a later
        // success clears the earlier message.
        awaitTask(dialog.submitTask(QStringLiteral("bad/name")));
        QCOMPARE(dialog.nameError(), QStringLiteral("نام نمی تواند شامل / یا \\ باشد."));
        const FileEntryPtr renamed = awaitTask(dialog.submitTask(QStringLiteral("renamed.txt")));
        // Compares pointers, not contents: the rename must update the cached record that other
        // holders already share.
        QCOMPARE(renamed, a); // the shared record, renamed in place
        QCOMPARE(a->name, QStringLiteral("renamed.txt"));
        QVERIFY(dialog.nameError().isEmpty());
    }

    void moveIntoSubFolderAndRefusals()
    {
        FileEntryPtr a, b;
        const FileEntryPtr folder = openFreshFolder(&a, &b);
        const FileEntryPtr sub = rig.createFolder(QStringLiteral("sub"), folder->id);
        // The folder was made straight through the API, behind the drive state's back, so its
        // record is put into the cache by hand before the page and picker use it.
        rig.cache->set(sub->id, sub);
        // Refused into the folder it is in: the message, no backend call.
        picker->open(QList<FileEntryPtr>{a}, false, folder);
        QVERIFY(picker->pickerMode());
        // This spy lives through the whole test. A refusal is reported before moveHere returns, so
        // it is read without waiting, while accepted moves need the wait.
        QSignalSpy finished(picker.get(), &DestinationPickerState::moveFinished);
        picker->moveHere(false);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(Dialogs::instance()->snackMessage(), DestinationPickerState::refusedMessage);
        // Copying into the same folder is allowed: the copy joins the listing.
        const int before = drive->entryCount();
        picker->moveHere(true);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), true);
        QCOMPARE(drive->entryCount(), before + 1);
        QVERIFY(!picker->pickerMode()); // a success ends picking
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("/")}); // and closes the picker pages
        // Moving the sub-folder into itself is refused.
        drive->openPage(std::make_shared<FolderPage>(sub));
        QVERIFY(waitLoaded(drive));
        picker->open(QList<FileEntryPtr>{sub}, false, sub);
        // Hides the earlier refusal, whose text is identical, so the next check can only pass on a
        // newly shown message.
        Dialogs::instance()->hideSnackBar();
        picker->moveHere(false);
        QCOMPARE(Dialogs::instance()->snackMessage(), DestinationPickerState::refusedMessage);
        // Clears the refused selection, so the next open begins with nothing picked.
        picker->reset();
        // Moving a file into the sub-folder reaches the backend.
        picker->open(QList<FileEntryPtr>{b}, false, sub);
        picker->moveHere(false);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).toBool(), true);
        // Asks the backend for the sub-folder's content instead of relying on the local listing.
        Json q = Json::object();
        q["folderId"] = QString::number(sub->id).toStdString();
        bool there = false;
        for (const FileEntryPtr &e : rig.list(q))
            there = there || e->id == b->id;
        QVERIFY(there);
        QVERIFY(picker->entries().isEmpty());
    }

    void deleteAsksFirst()
    {
        FileEntryPtr a, b;
        openFreshFolder(&a, &b);
        drive->toggleEntry(*a);
        answerConfirmations(false);
        // A declined confirmation also ends in finished, so run returns true even though nothing
        // is deleted.
        QVERIFY(run(DriveContextAction::delete_, {a}));
        QCOMPARE(drive->entryCount(), 2);
        QVERIFY(drive->selectedEntryIds().isEmpty()); // cancelling still clears the selection
        // Replaces the refusal set above; the same action now goes through.
        answerConfirmations(true);
        QVERIFY(run(DriveContextAction::delete_, {a}));
        QCOMPARE(drive->entryIds(), QList<qint64>{b->id});
        Json q = Json::object();
        // A deleted entry moves to the trash rather than vanishing, so it must turn up in this
        // filtered listing.
        q["deletedOnly"] = "true";
        bool inTrash = false;
        for (const FileEntryPtr &e : rig.list(q))
            inTrash = inTrash || e->id == a->id;
        QVERIFY(inTrash);
    }

    void starSeveral()
    {
        FileEntryPtr a, b;
        openFreshFolder(&a, &b);
        // Adding and then removing leaves the entry without a star, so both entries start
        // unstarred and the toggle has to add.
        a->addToStarred();
        a->removeFromStarred();
        QVERIFY(run(DriveContextAction::toggleStarred, {a, b}));
        QVERIFY(a->isStarred() && b->isStarred());
        QCOMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("به ستاره دار ها اضافه شد."));
        Json q = Json::object();
        q["starredOnly"] = "true";
        // Each comparison adds 1 when the entry is one of the two, so entries starred elsewhere in
        // the account do not affect the total.
        int starred = 0;
        for (const FileEntryPtr &e : rig.list(q))
            starred += e->id == a->id || e->id == b->id;
        QCOMPARE(starred, 2);
        // Now that both are starred, the same toggle takes the stars away.
        QVERIFY(run(DriveContextAction::toggleStarred, {a, b}));
        QVERIFY(!a->isStarred() && !b->isStarred());
        QCOMPARE(Dialogs::instance()->snackMessage(), QStringLiteral("از ستاره دارها حذف شد"));
    }

    void downloadTwoEntries()
    {
        FileEntryPtr a, b;
        openFreshFolder(&a, &b);
        drive->selectAll();
        QVERIFY(run(DriveContextAction::download, {a, b}));
        QVERIFY(drive->selectedEntryIds().isEmpty());
        QCOMPARE(Dialogs::instance()->snackActionLabel(), QStringLiteral("مشاهده"));
        QVERIFY(Dialogs::instance()->snackMessage().contains(QStringLiteral("فایل به صف دانلود اضافه شد.")));
        // The queue is shared by the whole class, so only downloads of these two entries are
        // counted; uploads and other tests' transfers may be in it too.
        int queued = 0;
        for (const auto &[key, t] : rig.queue->transfers()->items())
            queued += t->type() == FileTransferType::download && t->fileEntry && (t->fileEntry->id == a->id || t->fileEntry->id == b->id);
        QCOMPARE(queued, 2);
        const QString dir = DownloadLocation::instance()->get();
        // Being queued is not enough: both files must arrive in the download folder under their
        // own names.
        QVERIFY(waitUntil([&] { return QFile::exists(dir + QLatin1Char('/') + a->name) && QFile::exists(dir + QLatin1Char('/') + b->name); }));
    }

    void addSheetFilePickerQueuesWithoutTheTransfersScreen()
    {
        const FileEntryPtr folder = openFreshFolder();
        // Cancelled: nothing queued, nothing shown.
        FakeFileChooser chooser;
        chooser.openMs = 400;
        UploadPicker picker(drive, nullptr, &chooser);
        // The chooser has no files set yet, which plays the part of a user who cancels.
        awaitTask(picker.pickAndUploadFiles());
        QVERIFY(!LoadingDialog::instance()->showing());
        // Files chosen: queued into the folder on display; the transfers screen stays closed.
        const QString path = rig.work.filePath(QStringLiteral("picked.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("picked");
        // Written out in full before the path is handed to the chooser, since the upload reads the
        // file from disk.
        f.close();
        chooser.files = {path};
        QSignalSpy uploaded(rig.queue.get(), &TransferQueue::uploadCompleted);
        // The task ends once the files are handed to the queue; the transfer itself goes on, hence
        // the separate wait for uploadCompleted.
        awaitTask(picker.pickAndUploadFiles());
        QVERIFY(!LoadingDialog::instance()->showing());
        QVERIFY(uploaded.wait(20000));
        const FileEntryPtr entry = uploaded.at(0).at(0).value<FileEntryPtr>();
        QCOMPARE(entry->parentId, std::optional<qint64>(folder->id));
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/")); // the transfers screen stays closed
    }

    void unshareThreeEntries()
    {
        // The demo user shares three folders with the second account, which then
        // leaves all three from its shares page.
        QList<FileEntryPtr> shared;
        for (int i = 0; i < 3; ++i) {
            FileEntryPtr f = rig.createFolder(QStringLiteral("shared-%1").arg(i));
            Json body = Json::object();
            body["emails"] = Json::array({"sara@abrinak.test"});
            body["permissions"] = Json::object({{"view", true}});
            awaitTask(rig.client->post(QStringLiteral("file-entries/%1/share").arg(f->id), body));
            shared.append(f);
        }
        // A second client with its own token, so the rig's client stays signed in as the owner of
        // the folders.
        AppHttpClient sara(rig.server.url(), QStringLiteral("v1"));
        Json login = Json::object();
        login["email"] = "sara@abrinak.test";
        login["password"] = TestServer::demoPassword;
        login["token_name"] = "tests";
        const Json res = awaitTask(sara.post(QStringLiteral("auth/login"), login));
        const Json &user = res.at("bootstrapData").at("user");
        sara.setAccessToken(QString::fromStdString(user.at("access_token").get<std::string>()));
        const qint64 saraId = user.at("id").get<qint64>();
        // The second account gets its own API, cache and drive state. It has to see the folders as
        // its own listing returns them, not through records loaded by the owner.
        FileEntriesApi api(&sara, &rig.storage);
        User saraUser;
        saraUser.id = saraId;
        EntryCache cache(rig.storage, saraUser);
        DriveState saraDrive(&api, &cache, nullptr, rig.queue.get(), Dialogs::instance(), LoadingDialog::instance());
        saraDrive.openPage(std::make_shared<SharesPage>());
        // At least three, not exactly three, so other folders shared with this account do no harm.
        QVERIFY(waitUntil([&] { return !saraDrive.isLoading() && saraDrive.entryCount() >= 3; }));
        QList<FileEntryPtr> entries;
        // Swaps the owner's records for the second account's by id. An id missing from the cache
        // is skipped here and then caught by the size check.
        for (const FileEntryPtr &f : shared)
            if (FileEntryPtr e = cache.get(f->id))
                entries.append(e);
        QCOMPARE(entries.size(), 3);
        DriveContextActions saraActions(&saraDrive, rig.queue.get(), nullptr, [saraId] { return std::optional<qint64>(saraId); },
                                        picker.get(), Navigator::instance(), Dialogs::instance(), Dialogs::instance());
        QSignalSpy done(&saraActions, &DriveContextActions::finished);
        saraActions.run(DriveContextAction::unshare, entries);
        QVERIFY(done.count() > 0 || done.wait(20000));
        QVERIFY(Dialogs::instance()->snackMessage().startsWith(QStringLiteral("تعداد ")));
        QVERIFY(Dialogs::instance()->snackMessage().contains(QStringLiteral("3")));
        for (const FileEntryPtr &e : entries)
            QVERIFY(!saraDrive.entryIds().contains(e->id)); // gone from the shares listing
        // And on the backend: none of the three is shared with the second account any more.
        Json q = Json::object();
        q["sharedOnly"] = "true";
        const QString text = awaitTask(api.loadEntries(q));
        // The trailing comma ends the number, so id 4 is not mistaken for 42 in the raw text.
        for (const FileEntryPtr &f : shared)
            QVERIFY(!text.contains(QStringLiteral("\"id\":%1,").arg(f->id)));
    }

    void searchByTextWithPlusAndByType()
    {
        const FileEntryPtr folder = rig.createFolder(QStringLiteral("search-home"));
        // The name holds characters with a meaning in URLs: an unescaped + can be read as a space
        // and & starts a new parameter. The second file has spaces in place of those marks, so
        // only a query that arrives intact singles out the first.
        const FileEntryPtr plus = rig.uploadFile(QStringLiteral("c++ & 100%.txt"), "code", folder->id);
        rig.uploadFile(QStringLiteral("c  100.txt"), "other", folder->id);
        SearchState search(drive);
        search.open();
        QVERIFY(search.suggestionsMode());
        QCOMPARE(drive->entryCount(), 0);
        search.submitQuery(QStringLiteral("c++ & 100%"));
        QVERIFY(search.hasQuery());
        QVERIFY(!search.suggestionsMode());
        QVERIFY(waitLoaded(drive));
        QCOMPARE(drive->entryIds(), QList<qint64>{plus->id});
        search.clearQuery();
        QVERIFY(search.suggestionsMode());
        // A type: "type" = "folder", with its chip; removing the chip returns to the suggestions.
        search.chooseType(QStringLiteral("folder"));
        QCOMPARE(search.type(), QStringLiteral("folder"));
        QCOMPARE(search.typeLabel(), QStringLiteral("folder"));
        QVERIFY(waitLoaded(drive));
        QVERIFY(drive->entryCount() > 0);
        // Checks each result through the cache, so one entry of another type among the folders
        // fails the test.
        for (qint64 id : drive->entryIds())
            QVERIFY(rig.cache->get(id)->isFolder());
        search.removeType();
        QVERIFY(search.suggestionsMode());
        QCOMPARE(drive->entryCount(), 0);
    }
};

// XDG_CONFIG_HOME is set before the application object exists, so settings written during the run
// go to a temporary folder. Locals are destroyed in reverse order: first the test object with its
// rig, then the application, and the folder last, so neither outlives what it uses.
int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    TestDriveActions t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_drive_actions.moc"
