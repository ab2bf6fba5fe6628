// The listing's order as the user chooses it (through the backend's orderBy and
// orderDir, kept as a preference, the home listing keeping its own) and emptying
// the trash, against the local backend.
#include "core/dialogs.h"
#include "core/preference_state.h"
#include "drive/support_drive.h"
#include "support/await.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestListingOrderAndTrash : public QObject
{
    Q_OBJECT
    QTemporaryDir config;
    DriveRig rig;
    QMetaObject::Connection answering;

    void answerConfirmations(bool confirm)
    {
        QObject::disconnect(answering);
        answering = connect(Dialogs::instance(), &Dialogs::confirmationRequested, this, [confirm](int id) {
            QTimer::singleShot(0, [id, confirm] { Dialogs::instance()->answerConfirmation(id, confirm); });
        });
    }
    static QStringList names(DriveState *drive)
    {
        QStringList out;
        for (qint64 id : drive->entryIds())
            out.append(drive->cache()->get(id)->name);
        return out;
    }
    QList<FileEntryPtr> trash()
    {
        Json q = Json::object();
        q["deletedOnly"] = "true";
        q["perPage"] = "100";
        return rig.list(q);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(rig.start());
    }

    void theChosenOrderIsTheBackendsAndIsKept()
    {
        PreferenceState prefs;
        prefs.init();
        DriveState drive(rig.api.get(), rig.cache.get(), rig.offline(), rig.queue.get(), Dialogs::instance(),
                         LoadingDialog::instance(), &prefs);
        QVERIFY(waitLoaded(&drive));
        const FileEntryPtr folder = rig.createFolder(QStringLiteral("sorted"));
        // Made in this order, with these sizes: newest first is c, a, b.
        QVERIFY(rig.uploadFile(QStringLiteral("b.txt"), QByteArray(30, 'b'), folder->id));
        QVERIFY(rig.uploadFile(QStringLiteral("a.txt"), QByteArray(10, 'a'), folder->id));
        QVERIFY(rig.uploadFile(QStringLiteral("c.txt"), QByteArray(20, 'c'), folder->id));
        rig.cache->set(folder->id, folder);
        QVERIFY(drive.openFolderPage(folder->id));
        QVERIFY(waitLoaded(&drive));
        QCOMPARE(names(&drive), (QStringList{"c.txt", "a.txt", "b.txt"}));

        QSignalSpy order(&drive, &DriveState::orderChanged);
        drive.setListingOrder(QStringLiteral("name"), QStringLiteral("asc"));
        QCOMPARE(order.count(), 1);
        QVERIFY(waitLoaded(&drive));
        QCOMPARE(names(&drive), (QStringList{"a.txt", "b.txt", "c.txt"}));
        const Json q = drive.activePage()->getQueryParams(1);
        QCOMPARE(q.at("orderBy").get<std::string>(), std::string("name"));
        QCOMPARE(q.at("orderDir").get<std::string>(), std::string("asc"));
        drive.setListingOrder(QStringLiteral("fileSize"), QStringLiteral("desc"));
        QVERIFY(waitLoaded(&drive));
        QCOMPARE(names(&drive), (QStringList{"b.txt", "c.txt", "a.txt"}));
        // Names the backend would not take are not sent.
        drive.setListingOrder(QStringLiteral("name; drop"), QStringLiteral("asc"));
        drive.setListingOrder(QStringLiteral("name"), QStringLiteral("sideways"));
        QCOMPARE(drive.orderBy(), QStringLiteral("fileSize"));
        QCOMPARE(drive.orderDir(), QStringLiteral("desc"));

        // The home listing keeps newest first; the other listings follow the choice.
        drive.openPageOfKind(QStringLiteral("home"));
        QVERIFY(waitLoaded(&drive));
        QVERIFY(!drive.activePage()->sortable());
        QCOMPARE(drive.activePage()->getQueryParams(1).at("orderBy").get<std::string>(), std::string("updatedAt"));
        drive.openPageOfKind(QStringLiteral("recent"));
        QVERIFY(waitLoaded(&drive));
        QCOMPARE(drive.activePage()->getQueryParams(1).at("orderBy").get<std::string>(), std::string("fileSize"));
        // The files screen's root is another listing than home's: it loads in its order.
        drive.openPageOfKind(QStringLiteral("home"));
        QVERIFY(waitLoaded(&drive));
        const qint64 homeLoads = drive.currentPage();
        drive.openPageOfKind(QStringLiteral("root"));
        QVERIFY(drive.isLoading());
        QVERIFY(waitLoaded(&drive));
        QCOMPARE(homeLoads, 1);

        // Kept: a later run starts with it.
        QSettings().sync();
        QCOMPARE(QSettings().value(QStringLiteral("fileListOrderBy")).toString(), QStringLiteral("fileSize"));
        PreferenceState later;
        later.init();
        QCOMPARE(later.fileListOrderBy(), QStringLiteral("fileSize"));
        QCOMPARE(later.fileListOrderDir(), QStringLiteral("desc"));
        DriveState next(rig.api.get(), rig.cache.get(), rig.offline(), rig.queue.get(), Dialogs::instance(),
                        LoadingDialog::instance(), &later);
        QVERIFY(waitLoaded(&next));
        QVERIFY(next.openFolderPage(folder->id));
        QVERIFY(waitLoaded(&next));
        QCOMPARE(names(&next), (QStringList{"b.txt", "c.txt", "a.txt"}));

        // A damaged stored order is the default one.
        QSettings().setValue(QStringLiteral("fileListOrderBy"), QStringLiteral("rowid"));
        QSettings().sync();
        PreferenceState damaged;
        damaged.init();
        QCOMPARE(damaged.fileListOrderBy(), QStringLiteral("updatedAt"));
        QCOMPARE(damaged.fileListOrderDir(), QStringLiteral("desc"));
    }

    void emptyingTheTrashAsksAndDeletesForGood()
    {
        DriveState *drive = rig.makeDriveState();
        QVERIFY(waitLoaded(drive));
        const FileEntryPtr folder = rig.createFolder(QStringLiteral("old folder"));
        QVERIFY(rig.uploadFile(QStringLiteral("inside.txt"), "i", folder->id));
        const FileEntryPtr file = rig.uploadFile(QStringLiteral("old.txt"), "o");
        QVERIFY(file);
        awaitTask(rig.api->deleteFiles({folder->id, file->id}, false));
        drive->openPageOfKind(QStringLiteral("trash"));
        QVERIFY(waitLoaded(drive));
        const qsizetype trashed = trash().size(); // the demo account may have some of its own
        QVERIFY(trashed >= 2);
        QCOMPARE(drive->entryCount(), trashed);

        // Cancelled: nothing sent, nothing changed.
        answerConfirmations(false);
        QVERIFY(!awaitTask(drive->emptyTrash()));
        QCOMPARE(trash().size(), trashed);
        QCOMPARE(drive->entryCount(), trashed);

        answerConfirmations(true);
        QSignalSpy storage(drive, &DriveState::storageChanged);
        QSignalSpy overlay(LoadingDialog::instance(), &LoadingDialog::showingChanged);
        QVERIFY(awaitTask(drive->emptyTrash()));
        QVERIFY(trash().isEmpty());
        QCOMPARE(drive->entryCount(), 0);
        QCOMPARE(drive->total(), 0);
        QCOMPARE(drive->bodyState(), QStringLiteral("noResults"));
        QCOMPARE(storage.count(), 1);
        QCOMPARE(overlay.count(), 2); // shown, then hidden
        QVERIFY(!LoadingDialog::instance()->showing());
        // For good: restoring finds nothing (the folder's content went with it).
        QVERIFY_THROWS_EXCEPTION(BackendError, awaitTask(rig.api->restoreEntries({folder->id})));

        // An empty trash empties without a request that fails.
        QVERIFY(awaitTask(drive->emptyTrash()));
        QObject::disconnect(answering);
    }
};

int main(int argc, char **argv)
{
    // The preference store needs a name to file the choices under.
    QCoreApplication::setOrganizationName(QStringLiteral("AbrinakTest"));
    QCoreApplication::setApplicationName(QStringLiteral("ListingOrder"));
    QCoreApplication app(argc, argv);
    TestListingOrderAndTrash t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_listing_order_and_trash.moc"
