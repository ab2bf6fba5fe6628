// Desktop notifications over D-Bus against a notification service of the test's
// own on a private session bus, click routing and push messages.
#include "core/navigator.h"
#include "fake_push_messaging.h"
#include "notifications/freedesktop_notifications.h"
#include "notifications/notification_payload.h"
#include "notifications/notifications.h"
#include "setup/app_registration.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

/// A small org.freedesktop.Notifications service that records what it is asked.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        uint id;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;
    QList<uint> closed;
    QDBusConnection bus{QString()};

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        Q_UNUSED(appName) Q_UNUSED(appIcon) Q_UNUSED(hints) Q_UNUSED(expireTimeout)
        const uint id = replacesId != 0 ? replacesId : _next++;
        shown.append({id, replacesId, summary, body, actions});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

public:
    void click(uint id, const QString &action = QStringLiteral("default"))
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        bus.send(signal);
    }

private:
    uint _next = 100;
};

namespace {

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
    FakeNotificationService service;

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
        QVERIFY(bus.start());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void withoutTheServiceEveryCallIsANoOp()
    {
        auto n = makeNotifications();
        QSignalSpy ready(n.get(), &Notifications::localReadyChanged);
        QVERIFY(ready.wait(5000));
        QCOMPARE(n->localReady(), std::optional<bool>(false));
        n->notify(QStringLiteral("t"), payload("L01"), QStringLiteral("b"), 3);
        n->cancel(3);
        QCOMPARE(service.shown.size(), 0);
    }

    void startService()
    {
        service.bus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-notification-service"));
        QVERIFY(service.bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                           QDBusConnection::ExportAllSlots));
        QVERIFY(service.bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void notifyReplacesByIdAndCancels()
    {
        QTest::ignoreMessage(QtInfoMsg, "Initializing local notifications...");
        auto n = makeNotifications();
        // Calls made before the check ends wait for it and keep their order.
        const int fixed = n->notify(QStringLiteral("بارگذاری"), payload("L01"), QStringLiteral("۱۰٪"), 4001);
        QCOMPARE(fixed, 4001);
        n->notify(QStringLiteral("بارگذاری"), payload("L01"), QStringLiteral("۵۰٪"), 4001);
        QTRY_COMPARE(service.shown.size(), 2);
        QCOMPARE(n->localReady(), std::optional<bool>(true));
        QCOMPARE(service.shown[0].replacesId, 0u);
        QCOMPARE(service.shown[1].replacesId, service.shown[0].id);
        QCOMPARE(service.shown[1].body, QStringLiteral("۵۰٪"));
        QVERIFY(service.shown[0].actions.contains(QStringLiteral("default")));

        const int random = n->notify(QStringLiteral("other"), payload("U01"));
        QVERIFY(random >= 0 && random <= 9999);
        QTRY_COMPARE(service.shown.size(), 3);
        QCOMPARE(service.shown[2].replacesId, 0u);

        n->cancel(4001);
        QTRY_COMPARE(service.closed.size(), 1);
        QCOMPARE(service.closed[0], service.shown[0].id);
        // Gone: showing it again makes a new one.
        n->notify(QStringLiteral("again"), payload("L01"), std::nullopt, 4001);
        QTRY_COMPARE(service.shown.size(), 4);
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
        QTest::newRow("one shared, no multiple key") << QByteArray(R"({"notifId":"A01","entryId":"9007199254740993"})")
                                                     << QStringList{"/", "shared"} << qint64(9007199254740993LL)
                                                     << false;
        QTest::newRow("several shared") << QByteArray(R"({"notifId":"A01","entryId":"42","multiple":"true"})")
                                        << QStringList{"/", "shared"} << qint64(-1) << false;
        QTest::newRow("update") << QByteArray(R"({"notifId":"U01"})") << QStringList{"/"} << qint64(-1) << true;
        QTest::newRow("unknown id") << QByteArray(R"({"notifId":"Z99"})") << QStringList{"/"} << qint64(-1) << false;
        QTest::newRow("no id") << QByteArray(R"({"title":"x"})") << QStringList{"/"} << qint64(-1) << false;
    }
    void clickRoutesByPayload()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, stack);
        QFETCH(qint64, previewed);
        QFETCH(bool, update);
        Navigator::instance()->setInitialRoute(QStringLiteral("/"));
        auto n = makeNotifications();
        QSignalSpy previews(n.get(), &Notifications::sharedEntryRequested);
        QSignalSpy updates(n.get(), &Notifications::updateRequested);
        const qsizetype before = service.shown.size();
        n->notify(QStringLiteral("t"), parseJson(payload), std::nullopt, 9);
        QTRY_COMPARE(service.shown.size(), before + 1);
        const uint id = service.shown.last().id;

        service.click(id, QStringLiteral("other-action"));
        service.click(id + 1000); // another application's notification
        service.click(id);
        QTRY_COMPARE(Navigator::instance()->stack(), stack);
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
        n->_onSelectNotification(QStringLiteral(R"({"notifId":"L01"})"));
        QCOMPARE(opened, 1);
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
        QCOMPARE(Navigator::instance()->stack(), QStringList{QStringLiteral("shared")});
    }

    void pushMessagesAreShownAndOpened()
    {
        Navigator::instance()->setInitialRoute(QStringLiteral("/"));
        FakePushMessaging *push = nullptr;
        auto n = makeNotifications(&push);
        QSignalSpy ready(n.get(), &Notifications::localReadyChanged);
        QVERIFY(ready.wait(5000));
        QCOMPARE(push->permissionRequests, 1);
        const qsizetype before = service.shown.size();
        push->receive({QStringLiteral("فایل جدید"), QStringLiteral("یک فایل با شما به اشتراک گذاشته شد"),
                       {{QStringLiteral("notifId"), QStringLiteral("A01")}, {QStringLiteral("multiple"), QStringLiteral("true")}}});
        QTRY_COMPARE(service.shown.size(), before + 1);
        QCOMPARE(service.shown.last().summary, QStringLiteral("فایل جدید"));
        push->open({{}, {}, {{QStringLiteral("notifId"), QStringLiteral("L01")}}});
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("transfers"));
    }

    void payloadsReadTheirKeys()
    {
        const auto p = FileSharedNotifPayload::fromRawJson(QStringLiteral(R"({"notifId":"A01","entryId":"12x"})"));
        QCOMPARE(p.notifId, QStringLiteral("A01"));
        QCOMPARE(p.entryId, 0);
        QVERIFY(!p.multiple);
        QVERIFY(!NotificationPayload::fromRawJson(QStringLiteral("not json")).notifId);
        const auto q = FileSharedNotifPayload::fromJson(FileSharedNotifPayload{{QStringLiteral("A01")}, 5, true}.toJson());
        QCOMPARE(q.entryId, 5);
        QVERIFY(q.multiple);
    }
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"
