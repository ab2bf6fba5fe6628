// Sharing an entry with people against the local backend: two addresses shared,
// one level changed (with "updating" shown for that person only), a person removed
// after cancel and confirm, the owner's row, the listing and entry cache updated in
// place, and the backend's refusals shown as its messages.
#include "drive/support_drive.h"
#include "sharing/manage_entry_users_state.h"
#include "support/await.h"
#include "support_sharing.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Gives an empty map when no person has the address. Callers use isEmpty() for that, and an id
// read from such a map is 0.
QVariantMap personByEmail(const ManageEntryUsersState &state, const QString &email)
{
    for (const QVariant &p : state.people()) {
        if (p.toMap().value(QStringLiteral("email")) == email)
            return p.toMap();
    }
    return {};
}

// The position in entryIds() serves as the row in the entries model; -1 means the entry is not
// listed.
int rowOf(DriveState *drive, qint64 id)
{
    return int(drive->entryIds().indexOf(id));
}
} // namespace

// The slots run in the order of declaration and build on each other. initTestCase creates the
// folder with its owner, sharing brings it to three people, one level is changed, one person is
// removed, and the last slot expects two. Each slot makes a new state from the entry id, so it
// sees the earlier changes only if they were kept outside the previous state.
class TestManageUsers : public QObject
{
    Q_OBJECT
    DriveRig rig;
    // Null until initTestCase gets it from the rig; makeState must not be called before that.
    DriveState *drive = nullptr;
    RecordingSnackBars snacks;
    AnsweringConfirmer confirmer;
    FileEntryPtr folder;
    qint64 demoId = 0;

    // The services point at members of this fixture, so each slot keeps its state in a local
    // unique_ptr that ends before them. demoId is passed by value and has to be known by then.
    std::unique_ptr<ManageEntryUsersState> makeState(qint64 entryId)
    {
        return std::make_unique<ManageEntryUsersState>(
            ManageUsersServices{drive, &snacks, &confirmer, nullptr, demoId}, entryId);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start());
        drive = rig.makeDriveState();
        QVERIFY(waitLoaded(drive));
        folder = awaitTask(drive->createFolder(QStringLiteral("پوشه تیم")));
        QVERIFY(folder);
        // The folder must be in the cache under its id, because the later tests read its list of
        // users back from there.
        QCOMPARE(rig.cache->get(folder->id), folder);
        QVERIFY(folder->hasPermission(EntryPermission::update));
        QCOMPARE(folder->users.size(), 1);
        // A new folder has one user, the one who created it, so the id of the signed-in user can
        // be taken from it. A missing id becomes 0 and fails the next check.
        demoId = folder->users.first().id.value_or(0);
        QVERIFY(demoId > 0);
    }

    void shareWithTwoAddresses()
    {
        auto state = makeState(folder->id);
        QCOMPARE(state->subtitle(), QStringLiteral("اشتراک گذاری پوشه"));
        QCOMPARE(state->entryName(), folder->name);
        QCOMPARE(state->people().size(), 1);
        const QVariantMap owner = personByEmail(*state, QString::fromLatin1(TestServer::demoEmail));
        QCOMPARE(owner.value(QStringLiteral("permissionText")).toString(), QStringLiteral("مالک"));
        QVERIFY(!owner.value(QStringLiteral("removable")).toBool());
        QVERIFY(!state->canOpenPermissionSheet(demoId));

        // No chip: refused in the app, nothing sent.
        QVERIFY(!state->shareButtonEnabled());
        awaitTask(state->shareTask());
        QCOMPARE(snacks.last(), QStringLiteral("یک ایمیل حداقل برای اشتراک گذاری وارد نمایید."));
        QVERIFY(!state->loading());

        // One chip, and a second address typed without the done key: both go.
        state->chips()->addChip(QStringLiteral("sara@abrinak.test"));
        QVERIFY(state->shareButtonEnabled());
        state->chips()->setText(EmailChipsState::sentinel + QStringLiteral("guest.one@example.com"));
        QSignalSpy rowChanged(drive->entriesModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy loadingSeen(state.get(), &ManageEntryUsersState::changed);
        QCOMPARE(state->newUsersLevel(), QStringLiteral("view"));
        // The level is chosen once for all the new people, not per address; both get "download"
        // below.
        state->chooseNewUsersLevel(QStringLiteral("download"));
        QCOMPARE(state->newUsersLevelText(), QStringLiteral("می تواند دانلود کند"));
        awaitTask(state->shareTask());
        QCOMPARE(snacks.last(), QStringLiteral("شخص اضافه شد."));
        QVERIFY(state->chips()->chips().isEmpty());
        QVERIFY(!state->shareButtonEnabled());
        QVERIFY(!state->loading());
        // One change is needed for the start of loading and one for its end. The count is a lower
        // bound because choosing the level and clearing the chips may report changes too.
        QVERIFY(loadingSeen.count() >= 2);

        // The cached entry itself holds the new list, and its listing row changed.
        QCOMPARE(rig.cache->get(folder->id)->users.size(), 3);
        QCOMPARE(state->people().size(), 3);
        const QVariantMap sara = personByEmail(*state, QStringLiteral("sara@abrinak.test"));
        QCOMPARE(sara.value(QStringLiteral("permissionText")).toString(), QStringLiteral("می تواند دانلود کند"));
        QVERIFY(sara.value(QStringLiteral("removable")).toBool());
        QVERIFY(sara.value(QStringLiteral("canChange")).toBool());
        QVERIFY(!personByEmail(*state, QStringLiteral("guest.one@example.com")).isEmpty());
        const int row = rowOf(drive, folder->id);
        QVERIFY(row >= 0);
        // dataChanged names a range from its first to its last index, so the row counts as
        // reported when it lies inside: a signal for rows 0 to 4 covers row 2. Comparing only the
        // first index would miss that.
        const bool rowSignalled = std::any_of(rowChanged.cbegin(), rowChanged.cend(), [row](const QList<QVariant> &args) {
            return args.at(0).toModelIndex().row() <= row && args.at(1).toModelIndex().row() >= row;
        });
        QVERIFY(rowSignalled);
        QCOMPARE(drive->entriesModel()->data(drive->entriesModel()->index(row), DriveEntriesModel::UsersRole).toList().size(), 3);
    }

    void changeOneLevel()
    {
        auto state = makeState(folder->id);
        const qint64 saraId = personByEmail(*state, QStringLiteral("sara@abrinak.test")).value(QStringLiteral("id")).toLongLong();
        QVERIFY(state->canOpenPermissionSheet(saraId));

        // The level a person has already sends nothing.
        QSignalSpy changed(state.get(), &ManageEntryUsersState::changed);
        const int snacksBefore = int(snacks.messages.size());
        awaitTask(state->choosePermissionTask(saraId, QStringLiteral("download")));
        // Choosing the same level must end before loading starts, so there is neither a change
        // signal nor a snack bar.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(snacks.messages.size(), snacksBefore);

        // The task is kept, not awaited. A QCoro task runs at once up to its first suspension, and
        // the event loop does not turn before awaitTask, so the checks in between see the state
        // while the request is under way.
        auto task = state->choosePermissionTask(saraId, QStringLiteral("edit"));
        // In flight: only this person reads "updating", and no sheet opens.
        QCOMPARE(state->userId(), std::optional<qint64>(saraId));
        QVERIFY(state->loading());
        QCOMPARE(personByEmail(*state, QStringLiteral("sara@abrinak.test")).value(QStringLiteral("permissionText")).toString(),
                 QStringLiteral("درحال بروز رسانی"));
        QCOMPARE(personByEmail(*state, QStringLiteral("guest.one@example.com")).value(QStringLiteral("permissionText")).toString(),
                 QStringLiteral("می تواند دانلود کند"));
        QVERIFY(!state->canOpenPermissionSheet(saraId));
        // A task can only be moved, and it must be finished here: the state it works on is
        // destroyed at the end of the slot.
        awaitTask(std::move(task));
        QCOMPARE(state->userId(), std::nullopt);
        QVERIFY(!state->loading());
        QCOMPARE(snacks.last(), QStringLiteral("دسترسی بروز شد."));
        // Edit rights read as editing although the stored flags also grant download.
        const QVariantMap sara = personByEmail(*state, QStringLiteral("sara@abrinak.test"));
        QCOMPARE(sara.value(QStringLiteral("level")).toString(), QStringLiteral("edit"));
        QCOMPARE(sara.value(QStringLiteral("permissionText")).toString(), QStringLiteral("می تواند ویرایش کند"));
    }

    void removeAPersonAfterCancelAndConfirm()
    {
        auto state = makeState(folder->id);
        const qint64 guestId =
            personByEmail(*state, QStringLiteral("guest.one@example.com")).value(QStringLiteral("id")).toLongLong();
        // A "no" and an answer without a value both count as a refusal; only true removes the
        // person. The list must still have three people after each of them.
        for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
            confirmer.answer = answer;
            awaitTask(state->removePersonTask(guestId));
            // The confirmer records title, message and confirm text in that order, which differs
            // from the order of its parameters.
            QCOMPARE(confirmer.asked, (QStringList{QStringLiteral("حذف کاربر"),
                                                   QStringLiteral("آیا مطمین به حذف به این کاربر هستید؟"),
                                                   QStringLiteral("حذف")}));
            QCOMPARE(state->people().size(), 3);
        }
        confirmer.answer = true;
        awaitTask(state->removePersonTask(guestId));
        QCOMPARE(snacks.last(), QStringLiteral("کاربر حذف شد."));
        QCOMPARE(state->people().size(), 2);
        QVERIFY(personByEmail(*state, QStringLiteral("guest.one@example.com")).isEmpty());
        QCOMPARE(rig.cache->get(folder->id)->users.size(), 2);
    }

    void refusalsShowTheBackendsMessage()
    {
        // The owner cannot be removed: the backend says so and the list stays.
        auto state = makeState(folder->id);
        // Set again so that this slot does not lean on the answer left by the one before; without
        // a true answer the request would never be made.
        confirmer.answer = true;
        awaitTask(state->removePersonTask(demoId));
        QCOMPARE(snacks.last(), QStringLiteral("مالک را نمی توان حذف کرد."));
        QCOMPARE(state->people().size(), 2);
        QVERIFY(!state->loading());

        // A folder shared with the demo user for viewing: no sheet, sharing refused.
        const QList<FileEntryPtr> shared = rig.list(Json{{"sharedOnly", "true"}, {"perPage", "25"}, {"page", "1"}});
        QVERIFY(!shared.isEmpty());
        // makeState takes only an id, so the entry from the plain listing is put into the cache
        // first, and the cache's own entry is used from here on.
        FileEntryPtr theirs = rig.cache->set(shared.first()->id, shared.first());
        QVERIFY(!theirs->hasPermission(EntryPermission::update));
        auto other = makeState(theirs->id);
        for (const QVariant &p : other->people())
            QVERIFY(!other->canOpenPermissionSheet(p.toMap().value(QStringLiteral("id")).toLongLong()));
        // The signed-in user's own row has no removal control, the owner's neither.
        for (const QVariant &p : other->people()) {
            // Both conditions are needed because in this folder the signed-in user and the owner
            // are different people. In the folder of the earlier tests they are the same person.
            const QVariantMap m = p.toMap();
            if (m.value(QStringLiteral("id")).toLongLong() == demoId || m.value(QStringLiteral("ownsEntry")).toBool())
                QVERIFY(!m.value(QStringLiteral("removable")).toBool());
        }
        other->chips()->addChip(QStringLiteral("guest.two@example.com"));
        awaitTask(other->shareTask());
        QCOMPARE(snacks.last(), QStringLiteral("اجازه اشتراک گذاری این مورد را ندارید."));
        // After a refusal the chip stays, so the user can try again without typing the address
        // anew; a successful share clears the chips.
        QCOMPARE(other->chips()->chips(), QStringList{QStringLiteral("guest.two@example.com")});
        QVERIFY(!other->loading());
    }
};

// Creates the application class that fits the linked Qt modules, and with it the event loop that
// the awaited tasks need to finish.
QTEST_MAIN(TestManageUsers)
#include "test_manage_users.moc"
