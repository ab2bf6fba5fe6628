// The upload buttons' file picker: nothing of the app covers the chooser while it
// is open, and picked files are queued by the drive state into the folder on
// display, against the local backend.
#include "core/dialogs.h"
#include "core/navigator.h"
#include "drive/support_drive.h"
#include "drive/upload_picker.h"
#include "setup/app_registration.h"
#include "support/await.h"
#include "support/fake_file_chooser.h"
#include "transfers/transfer_queue.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Runs the upload picker with a fake file chooser, so no real file dialog is needed and each case
// decides which files are picked and how long the chooser stays open. One rig, started once before
// the cases, supplies the backend, cache, queue and work folder, and what a case leaves in the
// queue is still there for the next. The cases follow a pick from the chooser to the queue, the
// route and the backend's listing. The callback given to the picker is what separates a pick that
// uploads from one that is dropped.
class TestUploadPicker : public QObject
{
    Q_OBJECT
    DriveRig rig;

    // Gives the new file's path, or an empty string when opening fails or fewer bytes than given
    // are written. The file closes on return, so its content is flushed before a caller uses the
    // path.
    QString makeFile(const QString &name, const QByteArray &content)
    {
        const QString path = rig.work.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
    }

    void nothingCoversTheChooser()
    {
        // The chooser stays open well past 300 ms: the loading overlay never shows
        // over it (it took every click of an in-window chooser).
        LoadingDialog *loading = LoadingDialog::instance();
        bool everShown = false;
        // The flag only ever turns on, so an overlay shown briefly and hidden again still counts.
        auto c = connect(loading, &LoadingDialog::showingChanged, this, [&] { everShown |= loading->showing(); });
        FakeFileChooser chooser;
        chooser.openMs = 700;
        UploadPicker picker(nullptr, nullptr, &chooser);
        awaitTask(picker.pickAndUploadFiles());
        QCOMPARE(chooser.opened, 1);
        QCOMPARE(chooser.lastTitle, QStringLiteral("انتخاب فایل برای آپلود"));
        QVERIFY(!everShown);
        // The lambda holds a reference to a local, while its context object outlives this method.
        disconnect(c);
    }

    void pickedFilesArriveInTheFolderOnDisplay()
    {
        Navigator navigator;
        registerAppRoutes(navigator);
        navigator.setInitialRoute(QStringLiteral("/"));
        DriveState *drive = rig.makeDriveState();
        QVERIFY(waitLoaded(drive));
        const FileEntryPtr folder = rig.createFolder(QStringLiteral("picked-into"));
        rig.cache->set(folder->id, folder);
        QVERIFY(drive->openFolderPage(folder->id));
        QVERIFY(waitLoaded(drive));

        // Watching starts before the pick, so an upload that finishes early is counted too.
        QSignalSpy completed(rig.queue.get(), &TransferQueue::uploadCompleted);
        FakeFileChooser chooser;
        chooser.files = {makeFile(QStringLiteral("one.txt"), "one"), makeFile(QStringLiteral("two.txt"), "two!")};
        UploadPicker picker(drive, &navigator, &chooser);
        awaitTask(picker.pickAndUploadFiles([] { return true; }));
        QCOMPARE(navigator.currentRoute(), QStringLiteral("transfers"));
        // The awaited pick does not stand for finished uploads; one signal per file does.
        QVERIFY(waitUntil([&] { return completed.size() == 2; }));

        QStringList names;
        for (const FileEntryPtr &e : rig.list(Json{{"folderId", QString::number(folder->id).toStdString()}}))
            names << e->name;
        // Sorted so that the check doesn't depend on the backend's order.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
        // The listing on display gains them too.
        QVERIFY(waitUntil([&] { return drive->entryIds().size() == 2; }));
    }

    void aPickerClosedAfterItsScreenQueuesNothing()
    {
        Navigator navigator;
        registerAppRoutes(navigator);
        navigator.setInitialRoute(QStringLiteral("/"));
        DriveState *drive = rig.makeDriveState();
        QVERIFY(waitLoaded(drive));
        // The queue is shared with the earlier cases, so the check compares counts instead of
        // expecting zero.
        const qsizetype before = rig.queue->transfers()->size();
        FakeFileChooser chooser;
        chooser.files = {makeFile(QStringLiteral("late.txt"), "late")};
        UploadPicker picker(drive, &navigator, &chooser);
        awaitTask(picker.pickAndUploadFiles([] { return false; }));
        QCOMPARE(rig.queue->transfers()->size(), before);
        QCOMPARE(navigator.currentRoute(), QStringLiteral("/"));
    }
};

QTEST_MAIN(TestUploadPicker)
#include "test_upload_picker.moc"
