// Desktop notifications over D-Bus against a notification service of the test's
// own on a private session bus, click routing and push messages.
#include "core/navigator.h"
#include "fake_push_messaging.h"
#include "notifications/freedesktop_notifications.h"
#include "notifications/notification_payload.h"
#include "notifications/notifications.h"
#include "setup/app_registration.h"
#include "support/fake_notification_service.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {

// The smallest payload that still names a kind of notice; tests that need more keys write their
// JSON out.
Json payload(const char *notifId)
{
    Json j = Json::object();
    j["notifId"] = notifId;
    return j;
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT
    PrivateSessionBus bus;
    // Declared after the bus, so it is destroyed first, while the bus object still exists.
    FakeNotificationService service;

    // The caller gets a borrowed pointer to the push fake, taken before ownership moves into the
    // Notifications object. It is valid only as long as the returned object lives.
    std::unique_ptr<Notifications> makeNotifications(FakePushMessaging **push = nullptr)
    {
        auto fake = std::make_unique<FakePushMessaging>();
        if (push)
            *push = fake.get();
        return std::make_unique<Notifications>(std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus()),
                                               std::move(fake), Navigator::instance());
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerAppRoutes(*Navigator::instance());
        // Has to come before the first sessionBus() call, because Qt opens that connection once
        // and shares it across the process.
        QVERIFY(bus.start());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    // Has to stay the first test. QTest runs the slots in the order they are declared, and the
    // service started halfway through this one keeps serving all the later tests.
    void withoutTheServiceNothingIsShownUntilOneAppears()
    {
        auto n = makeNotifications();
        QSignalSpy ready(n.get(), &Notifications::localReadyChanged);
        QVERIFY(ready.wait(5000));
        // localReady has three states: empty while the check runs, false when no service was
        // found, true when one can be used.
        QCOMPARE(n->localReady(), std::optional<bool>(false));
        n->notify(QStringLiteral("t"), payload("L01"), QStringLiteral("b"), 3);
        n->cancel(3);
        QCOMPARE(service.shown.size(), 0);

        // A daemon that starts later (its name appears on the bus) is used from then on.
        QTest::ignoreMessage(QtInfoMsg, "Initializing local notifications...");
        // The message announced above is also required: QTest fails the test if it never comes. So
        // the setup has to run when the service's name appears, without a new Notifications
        // object.
        QVERIFY(service.start(bus.address()));
        QTRY_COMPARE(n->localReady(), std::optional<bool>(true));
        QCOMPARE(ready.constLast().constFirst().toBool(), true);
        n->notify(QStringLiteral("later"), payload("L01"), std::nullopt, 3);
        QTRY_COMPARE(service.shown.size(), 1);
        // The first notice to arrive is "later", so the one sent while no service was there was
        // dropped, not kept for delivery.
        QCOMPARE(service.shown[0].summary, QStringLiteral("later"));
        service.shown.clear();
    }

    void hintsNameTheProgramAndTheKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("urgency");
        // An empty category stands for a notice without that hint. The urgencies follow the
        // desktop notification specification: 0 is low, 1 normal and 2 critical.
        QTest::newRow("general") << int(NoticeKind::general) << QString() << 1;
        QTest::newRow("transfer") << int(NoticeKind::transfer) << QStringLiteral("transfer") << 0;
        QTest::newRow("complete") << int(NoticeKind::transferComplete) << QStringLiteral("transfer.complete") << 1;
        QTest::newRow("error") << int(NoticeKind::transferError) << QStringLiteral("transfer.error") << 2;
    }
    void hintsNameTheProgramAndTheKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, category);
        QFETCH(int, urgency);
        auto n = makeNotifications();
        // The service keeps its list from test to test, so a new notice is recognised by the
        // growth of the list and not by a fixed size.
        const qsizetype before = service.shown.size();
        n->notify(QStringLiteral("t"), payload("L01"), QStringLiteral("why"), 5, NoticeKind(kind));
        QTRY_COMPARE(service.shown.size(), before + 1);
        const auto &shown = service.shown.constLast();
        // The installed desktop entry's name, the program's icon in the icon theme.
        QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("abrinak"));
        QCOMPARE(shown.appIcon, QStringLiteral("abrinak"));
        QCOMPARE(shown.appName, QStringLiteral("Abrinak"));
        QCOMPARE(shown.hints.value(QStringLiteral("category")).toString(), category);
        // Looking up a missing hint also gives an empty string, so the comparison above cannot
        // tell a missing category from an empty one. This one can: a general notice must carry no
        // category hint at all.
        QCOMPARE(shown.hints.contains(QStringLiteral("category")), !category.isEmpty());
        // The notification protocol carries the urgency as a byte.
        QCOMPARE(shown.hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
        // Reading the value as uchar would convert a plain int as well, which is why the stored
        // type is compared separately. The cast to int makes a failure print a number instead of a
        // character.
        QCOMPARE(int(shown.hints.value(QStringLiteral("urgency")).value<uchar>()), urgency);
    }

    void answersArrivingAfterTheEndAreIgnored()
    {
        // The daemon answers after the program let its notifications go (a quit while
        // a notice is on its way): the answer must not reach the freed object
        // (a use after free that the sanitized build reports).
        for (const bool cancel : {false, true}) {
            auto n = makeNotifications();
            const qsizetype before = service.shown.size();
            n->notify(QStringLiteral("t"), payload("L01"), QStringLiteral("b"), 6);
            QTRY_COMPARE(service.shown.size(), before + 1);
            if (cancel) {
                // The service lists a notice when the call arrives, before its answer has been
                // handled here. The pause lets the answer bring back the service's id, which
                // cancel needs to close the notice.
                QTest::qWait(50);
                const qsizetype closed = service.closed.size();
                n->cancel(6);
                QTRY_COMPARE(service.closed.size(), closed + 1);
            }
            // The service has received the last call, notify in the first round and close in the
            // second, but its answer may still be under way. The event loop then runs for 100 ms
            // without the object, so a late answer is delivered in that time.
            n.reset();
            QTest::qWait(100);
        }
    }

    void notifyReplacesByIdAndCancels()
    {
        // Emptied so that the fixed indexes below hold: 0 and 1 are the two notices for 4001, 2 is
        // the one with a random id and 3 is 4001 shown again.
        service.shown.clear();
        service.closed.clear();
        QTest::ignoreMessage(QtInfoMsg, "Initializing local notifications...");
        auto n = makeNotifications();
        // Calls made before the check ends wait for it and keep their order.
        const int fixed = n->notify(QStringLiteral("بارگذاری"), payload("L01"), QStringLiteral("۱۰٪"), 4001);
        QCOMPARE(fixed, 4001);
        n->notify(QStringLiteral("بارگذاری"), payload("L01"), QStringLiteral("۵۰٪"), 4001);
        // Both early calls arrive as separate notices; the second does not swallow the first while
        // they wait.
        QTRY_COMPARE(service.shown.size(), 2);
        QCOMPARE(n->localReady(), std::optional<bool>(true));
        QCOMPARE(service.shown[0].replacesId, 0u);
        // The caller's 4001 is never sent as the id to replace. The service hands out its own id
        // in its answer to the first notice, and the second has to carry that one, so it cannot be
        // sent before the answer is in. A replacesId of 0 asks for a new notice.
        QCOMPARE(service.shown[1].replacesId, service.shown[0].id);
        QCOMPARE(service.shown[1].body, QStringLiteral("۵۰٪"));
        // Services report a click on the notice itself as the action named "default", so without
        // this entry a click would lead nowhere.
        QVERIFY(service.shown[0].actions.contains(QStringLiteral("default")));

        const int random = n->notify(QStringLiteral("other"), payload("U01"));
        // Without an id from the caller, one from 0 to 9999 is picked and returned, so the caller
        // can still cancel the notice.
        QVERIFY(random >= 0 && random <= 9999);
        QTRY_COMPARE(service.shown.size(), 3);
        QCOMPARE(service.shown[2].replacesId, 0u);

        n->cancel(4001);
        QTRY_COMPARE(service.closed.size(), 1);
        // Closing uses the service's id as well, and the id from the first notice still holds
        // after the replacement.
        QCOMPARE(service.closed[0], service.shown[0].id);
        // Gone: showing it again makes a new one.
        n->notify(QStringLiteral("again"), payload("L01"), std::nullopt, 4001);
        QTRY_COMPARE(service.shown.size(), 4);
        // Cancelling also forgets the link from 4001 to the service's id; otherwise this notice
        // would ask to replace one that is closed.
        QCOMPARE(service.shown[3].replacesId, 0u);
        n->cancel(777); // never shown: nothing to close
        n->cancel(4001);
        QTRY_COMPARE(service.closed.size(), 2);
    }

    void clickRoutesByPayload_data()
    {
        // What each click leads to: the page stack, the shared entry whose preview is
        // asked for (-1: none), and whether the update flow is asked to act.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<qint64>("previewed");
        QTest::addColumn<bool>("update");
        QTest::newRow("transfers") << QByteArray(R"({"notifId":"L01"})") << QStringList{"/", "transfers"}
                                   << qint64(-1) << false;
        QTest::newRow("one shared entry") << QByteArray(R"({"notifId":"A01","entryId":"42","multiple":"false"})")
                                          << QStringList{"/", "shared"} << qint64(42) << false;
        // 9007199254740993 is 2 to the power of 53 plus 1, which a double would round to ...992,
        // so the id has to be read as an integer. A missing "multiple" counts as false.
        QTest::newRow("one shared, no multiple key") << QByteArray(R"({"notifId":"A01","entryId":"9007199254740993"})")
                                                     << QStringList{"/", "shared"} << qint64(9007199254740993LL)
                                                     << false;
        // With several entries shared there is no single one to preview, so the entryId of 42 is
        // ignored although it is present.
        QTest::newRow("several shared") << QByteArray(R"({"notifId":"A01","entryId":"42","multiple":"true"})")
                                        << QStringList{"/", "shared"} << qint64(-1) << false;
        QTest::newRow("update") << QByteArray(R"({"notifId":"U01"})") << QStringList{"/"} << qint64(-1) << true;
        // An id that is not known, or none at all, must leave the page where it is and ask for
        // nothing.
        QTest::newRow("unknown id") << QByteArray(R"({"notifId":"Z99"})") << QStringList{"/"} << qint64(-1) << false;
        QTest::newRow("no id") << QByteArray(R"({"title":"x"})") << QStringList{"/"} << qint64(-1) << false;
    }
    void clickRoutesByPayload()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, stack);
        QFETCH(qint64, previewed);
        QFETCH(bool, update);
        // Puts the stack back to the single page "/", so pages pushed by an earlier row do not
        // count in this one.
        Navigator::instance()->setInitialRoute(QStringLiteral("/"));
        auto n = makeNotifications();
        QSignalSpy previews(n.get(), &Notifications::sharedEntryRequested);
        QSignalSpy updates(n.get(), &Notifications::updateRequested);
        const qsizetype before = service.shown.size();
        n->notify(QStringLiteral("t"), parseJson(payload), std::nullopt, 9);
        QTRY_COMPARE(service.shown.size(), before + 1);
        const uint id = service.shown.last().id;

        // The two clicks that must be ignored are sent before the real one. If either were acted
        // on, the stack or the signal counts below would show an extra step.
        service.click(id, QStringLiteral("other-action"));
        service.click(id + 1000); // another application's notification
        service.click(id);
        QTRY_COMPARE(Navigator::instance()->stack(), stack);
        // Where the stack should stay at "/", the wait above succeeds at once, before the click
        // may have come in. The pause gives it time to arrive, and gives a wrong second route time
        // to show.
        QTest::qWait(50);
        QCOMPARE(Navigator::instance()->stack(), stack); // one click, one route
        QCOMPARE(updates.count(), update ? 1 : 0);
        if (previewed < 0) {
            QCOMPARE(previews.count(), 0);
        } else {
            QCOMPARE(previews.count(), 1);
            QCOMPARE(previews.first().first().toLongLong(), previewed);
        }
    }

    void transfersClickUsesTheScreensOpener()
    {
        // The transfers notice opens the screen through its opening operation (which
        // clears finished transfers when the screen is left), not a bare route push.
        Navigator::instance()->setInitialRoute(QStringLiteral("/"));
        auto n = makeNotifications();
        int opened = 0;
        n->setTransfersOpener([&opened] { ++opened; });
        // Hands the payload text straight to the click handler without the bus. The effect is
        // there when the call returns, so plain comparisons are enough.
        n->_onSelectNotification(QStringLiteral(R"({"notifId":"L01"})"));
        QCOMPARE(opened, 1);
        // The stack is unchanged, so a set opener takes the place of the route push; without one,
        // as in clickRoutesByPayload, "transfers" is pushed.
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("/")});
        n->_onSelectNotification(QStringLiteral(R"({"notifId":"U01"})"));
        n->_onSelectNotification(QStringLiteral(R"({"notifId":"A01","multiple":"true"})"));
        QCOMPARE(opened, 1);
    }

    void sharesPageIsNotOpenedTwice()
    {
        Navigator::instance()->setInitialRoute(QStringLiteral("shared"));
        auto n = makeNotifications();
        n->_onSelectNotification(QStringLiteral(R"({"notifId":"A01","entryId":"7"})"));
        // The page on top is already "shared", so the click adds no second one, while from "/" the
        // same kind of payload gives "/" and "shared".
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("shared")});
    }

    void pushMessagesAreShownAndOpened()
    {
        Navigator::instance()->setInitialRoute(QStringLiteral("/"));
        FakePushMessaging *push = nullptr;
        auto n = makeNotifications(&push);
        QSignalSpy ready(n.get(), &Notifications::localReadyChanged);
        QVERIFY(ready.wait(5000));
        // When the local check has ended, permission for push messages must have been asked for
        // exactly once.
        QCOMPARE(push->permissionRequests, 1);
        const qsizetype before = service.shown.size();
        // Push data maps text to text, so the flag travels as the word "true". Title and body come
        // from the message itself and become the notice's summary and body.
        push->receive({QStringLiteral("فایل جدید"), QStringLiteral("یک فایل با شما به اشتراک گذاشته شد"),
                       {{QStringLiteral("notifId"), QStringLiteral("A01")}, {QStringLiteral("multiple"), QStringLiteral("true")}}});
        QTRY_COMPARE(service.shown.size(), before + 1);
        QCOMPARE(service.shown.last().summary, QStringLiteral("فایل جدید"));
        // An opened message is routed by its data alone, so title and body can stay empty. The
        // route is compared without waiting, since the fake emits the signal directly.
        push->open({{}, {}, {{QStringLiteral("notifId"), QStringLiteral("L01")}}});
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("transfers"));
    }

    void payloadsReadTheirKeys()
    {
        const auto p = FileSharedNotifPayload::fromRawJson(QStringLiteral(R"({"notifId":"A01","entryId":"12x"})"));
        QCOMPARE(p.notifId, QStringLiteral("A01"));
        // Text that is not a number as a whole gives 0; "12x" is not cut down to 12.
        QCOMPARE(p.entryId, 0);
        QVERIFY(!p.multiple);
        // Text that is not JSON must give a payload without an id instead of throwing, as the text
        // comes from outside.
        QVERIFY(!NotificationPayload::fromRawJson(QStringLiteral("not json")).notifId);
        // Goes through toJson and back, so both sides have to agree on how the number and the flag
        // are written.
        const auto q = FileSharedNotifPayload::fromJson(FileSharedNotifPayload{{QStringLiteral("A01")}, 5, true}.toJson());
        QCOMPARE(q.entryId, 5);
        QVERIFY(q.multiple);
    }
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"
