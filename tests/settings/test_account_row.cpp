// The settings page's account row in the running app against the local backend, for
// an account made by a one-time code (a mobile number and a name, no e-mail), the way
// the sign-in page's default mode makes one: the row names the account.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/screen_rig.h"

#include "auth/auth_state.h"
#include "auth/auth_types.h"
#include "core/navigator.h"
#include "core/registry.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

class TestAccountRow : public QObject
{
    Q_OBJECT
    ScreenRig rig;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rig.start({.signedIn = false}));
    }

    void anAccountWithoutEMailIsNamed()
    {
        AuthState *auth = Registry::instance().get<AuthState>();
        const QString phone = QStringLiteral("09351112233");
        awaitTask(auth->sendLoginOtp(phone));
        const OtpVerifyResult result
            = awaitTask(auth->verifyOtp(phone, QString::fromLatin1(TestServer::otpCode), QStringLiteral("علی رضایی")));
        QCOMPARE(result, OtpVerifyResult::loggedIn);
        QVERIFY(auth->user() && !auth->user()->email);
        nav()->pushAndClear(QStringLiteral("/"));
        nav()->push(QStringLiteral("settings"));
        QVERIFY(rig.settledOn(QStringLiteral("settings")));
        QQuickItem *row = rig.waitFor(QStringLiteral("signOutRow"));
        QVERIFY(row);
        // Before, an empty line stood above "خروج".
        QCOMPARE(row->property("title").toString(), QStringLiteral("\u2068علی رضایی\u2069"));
        rig.screenshot(QStringLiteral("settings-account-without-email"));
    }

    void cleanupTestCase() { rig.stop(); }
};

ABRINAK_APP_TEST_MAIN(TestAccountRow)
#include "test_account_row.moc"
