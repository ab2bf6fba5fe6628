// The upload buttons' file picker: its delayed loading overlay, and picked files
// queued by the drive state into the folder on display, against the local backend.
#include "core/dialogs.h"
#include "core/navigator.h"
#include "drive/support_drive.h"
#include "drive/upload_picker.h"
#include "setup/app_registration.h"
#include "transfers/transfer_queue.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestUploadPicker : public QObject
{
    Q_OBJECT
    DriveRig rig;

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

    void overlayOnlyAfter300ms()
    {
        LoadingDialog *loading = LoadingDialog::instance();
        bool everShown = false;
        auto c = connect(loading, &LoadingDialog::showingChanged, this, [&] { everShown |= loading->showing(); });
        UploadPicker quick(nullptr, loading, nullptr);
        quick.pickerOpened();
        QTest::qWait(100);
        quick.pickerClosed({}, true);
        QTest::qWait(350);
        QVERIFY(!everShown);

        UploadPicker slow(nullptr, loading, nullptr);
        slow.pickerOpened();
        QVERIFY(waitUntil([&] { return loading->showing(); }, 1000));
        QCOMPARE(loading->message(), QStringLiteral("آماده سازی فایل برای آپلود"));
        slow.pickerClosed({}, true);
        QVERIFY(!loading->showing());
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

        QSignalSpy completed(rig.queue.get(), &TransferQueue::uploadCompleted);
        UploadPicker picker(drive, LoadingDialog::instance(), &navigator);
        picker.pickerOpened();
        picker.pickerClosed({makeFile(QStringLiteral("one.txt"), "one"), makeFile(QStringLiteral("two.txt"), "two!")},
                            true);
        QCOMPARE(navigator.currentRoute(), QStringLiteral("transfers"));
        QVERIFY(waitUntil([&] { return completed.size() == 2; }));

        QStringList names;
        for (const FileEntryPtr &e : rig.list(Json{{"folderId", QString::number(folder->id).toStdString()}}))
            names << e->name;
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
        const qsizetype before = rig.queue->transfers()->size();
        UploadPicker picker(drive, nullptr, &navigator);
        picker.pickerClosed({makeFile(QStringLiteral("late.txt"), "late")}, false);
        QCOMPARE(rig.queue->transfers()->size(), before);
        QCOMPARE(navigator.currentRoute(), QStringLiteral("/"));
    }
};

QTEST_MAIN(TestUploadPicker)
#include "test_upload_picker.moc"
