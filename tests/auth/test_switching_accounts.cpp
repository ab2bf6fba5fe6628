// Signing out and in as someone else in the same run of the app, against the local
// backend, as a second person at the same computer does it with the sign-in page:
// the drive shows the new account's files, never the last one's.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/screen_rig.h"

#include "auth/auth_state.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "drive/drive_state.h"
#include "drive/entry_cache.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

namespace {

QStringList shownNames()
{
    DriveState *drive = Registry::instance().get<DriveState>();
    QStringList names;
    for (qint64 id : drive->entryIds())
        if (const FileEntryPtr e = drive->cache()->get(id))
            names.append(e->name);
    return names;
}

} // namespace

class TestSwitchingAccounts : public QObject
{
    Q_OBJECT
    ScreenRig rig;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start({.activate = true}));
    }

    void theNextAccountSeesNoneOfTheLastOnesFiles()
    {
        const QString demoFile = QStringLiteral("خوش آمدید.txt");
        QTRY_VERIFY_WITH_TIMEOUT(shownNames().contains(demoFile), 10000);
        AuthState *auth = Registry::instance().get<AuthState>();
        auth->logout();
        QVERIFY(rig.settledOn(QStringLiteral("login")));

        // The second account, by e-mail and password on the sign-in page.
        QQuickItem *page = topPage();
        QVERIFY(page);
        page->findChild<QObject *>(QStringLiteral("formState"))->setProperty("passwordMode", true);
        QQuickItem *email = nullptr;
        QTRY_VERIFY((email = findVisible(page, QStringLiteral("emailField"))) != nullptr);
        QTRY_VERIFY(email->opacity() == 1.0);
        email->forceActiveFocus();
        typeText(QStringLiteral("sara@abrinak.test"));
        findVisible(page, QStringLiteral("passwordField"))->forceActiveFocus();
        typeText(QStringLiteral("demo-password"));
        QTest::keyClick(appWindow(), Qt::Key_Return);
        QVERIFY(rig.settledOn(QStringLiteral("/")));
        QTRY_COMPARE(auth->user()->email, QStringLiteral("sara@abrinak.test"));

        // Home lists the new account's recent files once they are in: none of the demo's.
        DriveState *drive = Registry::instance().get<DriveState>();
        QTRY_VERIFY_WITH_TIMEOUT(!drive->isLoading(), 10000);
        QTest::qWait(500);
        QVERIFY2(!shownNames().contains(demoFile), qPrintable(shownNames().join(QLatin1String(", "))));
        const QStringList onTheBackend = rig.namesIn(std::nullopt);
        QVERIFY(!onTheBackend.contains(demoFile));
        // Its listings are saved in its own folder, not in the last account's.
        QCOMPARE(drive->cache()->user().id, auth->user()->id);
        QVERIFY(drive->cache()->storage().path().endsWith(
            EntryCache::folderName(*auth->user()->id, rig.server.url())));
    }

    void cleanupTestCase() { rig.stop(); }
};

ABRINAK_APP_TEST_MAIN(TestSwitchingAccounts)
#include "test_switching_accounts.moc"
