// The running app's notices on a desktop's notification service (a fake one on a
// private session bus): an upload's notice names the installed desktop entry, the
// icon, its category and urgency; a click on it while the window is hidden in the
// tray brings the window forward, focused, on the transfers screen.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/fake_notification_service.h"
#include "support/private_session_bus.h"
#include "support/screen_rig.h"

#include "core/navigator.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestNotificationClicks : public QObject
{
    Q_OBJECT
    PrivateSessionBus bus;
    FakeNotificationService service;
    ScreenRig rig;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bus.start());
        QVERIFY(service.start(bus.address()));
        QVERIFY(rig.start({.activate = true}));
    }

    void aClickBringsTheHiddenWindowForwardOnTheTransfers()
    {
        QVERIFY(rig.upload(QStringLiteral("گزارش.txt"), "hello", std::nullopt) > 0);
        // The upload's notice, done: the program's entry and icon, the freedesktop category.
        QVERIFY(waitUntil([&] {
            return !service.shown.isEmpty()
                && service.shown.constLast().hints.value(QStringLiteral("category")) == QStringLiteral("transfer.complete");
        }));
        const FakeNotificationService::Shown done = service.shown.constLast();
        QCOMPARE(done.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("abrinak"));
        QCOMPARE(done.appIcon, QStringLiteral("abrinak"));
        QCOMPARE(int(done.hints.value(QStringLiteral("urgency")).value<uchar>()), 1);
        // While it ran, the notice was a transfer's, at low urgency.
        QVERIFY(std::any_of(service.shown.cbegin(), service.shown.cend(), [](const auto &s) {
            return s.hints.value(QStringLiteral("category")) == QStringLiteral("transfer")
                && s.hints.value(QStringLiteral("urgency")).template value<uchar>() == 0;
        }));

        // Closed to the tray, then the notice is clicked.
        QQuickWindow *window = rig.window();
        window->hide();
        QVERIFY(waitUntil([&] { return !window->isVisible(); }));
        service.click(done.id);
        QVERIFY(waitUntil([&] { return window->isVisible() && window->isActive(); }));
        QVERIFY(waitUntil([] { return Navigator::instance()->currentRoute() == QStringLiteral("transfers"); }));
    }

    void cleanupTestCase() { rig.stop(); }
};

ABRINAK_APP_TEST_MAIN(TestNotificationClicks)
#include "test_notification_clicks.moc"
