// The settings row "درایو در پوشه" in the running app: its switch mounts the drive
// at the chosen folder while the app runs, switched off or at the app's end it is
// unmounted. With ABRINAK_SCREENSHOT_DIR set, a picture of the row goes there.
#include "support/app_test_main.h"
#include "support/app_window.h"
#include "auth/auth_state.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "main/startup.h"
#include "mount/mount_objects.h"
#include "support/await.h"
#include "support/test_server.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML module needs this reference, or the linker may drop the plugin and the
// engine would not find its types.
Q_IMPORT_QML_PLUGIN(AbrinakPlugin)

static bool isMounted(const QString &dir)
{
    // Asks the kernel rather than the app, so the checks do not depend on what the switch or its
    // controller believes.
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(QLatin1Char(' ') + dir + QLatin1Char(' '));
}

class TestMountRow : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    TestServer server;

    // The stored setting and the mount checks both take the path from here, so they cannot drift
    // apart.
    QString folder() const { return home.filePath(QStringLiteral("Abrinak")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the app's settings, data and cache below the temporary home, for example to
        // xdg_data_home, before startApp can read any of them. The user's own settings stay
        // untouched and the switch starts out off.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, home.filePath(QString::fromLatin1(name).toLower()).toUtf8());
        qputenv("TMPDIR", home.filePath(QStringLiteral("tmp")).toUtf8());
        // TMPDIR has to name an existing folder, since temporary files are created straight in it.
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        QVERIFY(server.start());
        abrinak::StartOptions o;
        o.configPath = server.writeConfig();
        abrinak::startApp(*qApp, o);
        // The engine may exist before its window does; the root objects stay empty until the QML
        // has loaded, and appWindow() is needed right after.
        QTRY_VERIFY_WITH_TIMEOUT(abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty(), 10000);
        appWindow()->resize(1280, 800);
        QSettings().setValue(QLatin1String(MountController::folderKey), folder());
    }

    void switchMountsAndUnmounts()
    {
        AuthState *auth = Registry::instance().get<AuthState>();
        awaitTask(auth->login(Json{{"email", TestServer::demoEmail}, {"password", TestServer::demoPassword}}));
        Navigator::instance()->pushAndClear(QStringLiteral("/"));
        Navigator::instance()->push(QStringLiteral("settings"));
        QTRY_VERIFY(findVisible(QStringLiteral("mountRow")));
        QQuickItem *toggle = findVisible(QStringLiteral("mountSwitch"));
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!isMounted(folder()));

        QMetaObject::invokeMethod(toggle, "toggle");
        // On a Qt Quick Controls switch, toggle() changes checked but does not emit toggled, which
        // reports a user's action. Emitting it by hand completes the imitation of a click.
        QMetaObject::invokeMethod(toggle, "toggled");
        // Mounting may go on after the handler returns, so the table is polled, for 10 s instead
        // of the usual 5.
        QTRY_VERIFY_WITH_TIMEOUT(isMounted(folder()), 10000);
        QTRY_VERIFY(toggle->property("checked").toBool());
        QTRY_VERIFY(findVisible(QStringLiteral("openMountFolder")));
        saveScreenshot(QStringLiteral("settings-mount-row"));

        QMetaObject::invokeMethod(toggle, "toggle");
        QMetaObject::invokeMethod(toggle, "toggled");
        QTRY_VERIFY_WITH_TIMEOUT(!isMounted(folder()), 10000);
        // A missing key reads as false too, so this holds whether switching off stores false or
        // removes the key.
        QVERIFY(!QSettings().value(QLatin1String(MountController::enabledKey)).toBool());

        // Switched on again, it is taken away when the app ends.
        QMetaObject::invokeMethod(toggle, "toggle");
        QMetaObject::invokeMethod(toggle, "toggled");
        QTRY_VERIFY_WITH_TIMEOUT(isMounted(folder()), 10000);
        abrinak::shutdownApp();
        // Checked without a retry: the unmount must be complete when shutdownApp returns. The app
        // has ended here, so steps that need it belong above.
        QVERIFY(!isMounted(folder()));
    }
};

ABRINAK_APP_TEST_MAIN(TestMountRow)
#include "test_mount_row.moc"
