#include "support_journey.h"

#include "core/navigator.h"
#include "main/startup.h"
#include "support/child_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTest>

static void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000))
        p.kill();
    p.waitForFinished(1000);
}

AppSession::AppSession() = default;

AppSession::~AppSession()
{
    stopApp();
    stopProcess(_keyring);
    stopProcess(_bus);
}

bool AppSession::start()
{
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("run")).toUtf8());
    qputenv("XDG_DOWNLOAD_DIR", home.filePath(QStringLiteral("downloads")).toUtf8());

    dieWithThisProcess(_bus);
    _bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _bus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!_bus.waitForStarted(5000))
        return false;
    QByteArray address;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !address.contains('\n')) {
        _bus.waitForReadyRead(200);
        address += _bus.readAllStandardOutput();
    }
    address = address.trimmed();
    if (address.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    dieWithThisProcess(_keyring);
    _keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _keyring.setStandardOutputFile(QProcess::nullDevice());
    _keyring.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!_keyring.waitForStarted(5000))
        return false;
    // A password on stdin creates and unlocks the default keyring.
    _keyring.write("abrinak-tests");
    _keyring.closeWriteChannel();
    QDeadlineTimer keyringUp(10000);
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
        if (keyringUp.hasExpired())
            return false;
        QTest::qWait(50);
    }

    if (!server.start())
        return false;
    abrinak::StartOptions o;
    o.configPath = server.writeConfig();
    o.width = 1280;
    o.height = 800;
    o.sizeGiven = true;
    abrinak::startApp(*qApp, o);
    QDeadlineTimer up(20000);
    while (!(abrinak::engine() && !abrinak::engine()->rootObjects().isEmpty())) {
        if (up.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void AppSession::stopApp()
{
    if (abrinak::engine())
        abrinak::shutdownApp();
}

QQuickWindow *appWindow()
{
    if (!abrinak::engine() || abrinak::engine()->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(abrinak::engine()->rootObjects().constFirst());
}

static void walk(QQuickItem *item, const std::function<bool(QQuickItem *)> &visit)
{
    QList<QQuickItem *> todo{item};
    while (!todo.isEmpty()) {
        QQuickItem *i = todo.takeFirst();
        if (!i->isVisible())
            continue;
        if (visit(i))
            return;
        todo.append(i->childItems());
    }
}

QQuickItem *findVisible(const QString &objectName)
{
    QQuickWindow *w = appWindow();
    if (!w)
        return nullptr;
    QQuickItem *found = nullptr;
    walk(w->contentItem(), [&](QQuickItem *i) {
        if (i->objectName() == objectName) {
            found = i;
            return true;
        }
        return false;
    });
    return found;
}

QList<QQuickItem *> findAllVisible(const QString &prefix)
{
    QList<QQuickItem *> out;
    if (QQuickWindow *w = appWindow())
        walk(w->contentItem(), [&](QQuickItem *i) {
            if (i->objectName().startsWith(prefix))
                out.append(i);
            return false;
        });
    return out;
}

void clickItem(QQuickItem *item)
{
    if (!item)
        return;
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(appWindow(), Qt::LeftButton, {}, p.toPoint());
}

bool topPageLoaded()
{
    QQuickWindow *w = appWindow();
    if (!w)
        return false;
    bool ok = false;
    walk(w->contentItem(), [&](QQuickItem *i) {
        if (i->objectName() == QStringLiteral("route:") + Navigator::instance()->currentRoute() && i->property("loaded").toBool()) {
            ok = true;
            return true;
        }
        return false;
    });
    return ok;
}

void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(appWindow(), c.toLatin1());
}

bool focusWithin(const QString &objectName)
{
    QQuickItem *item = findVisible(objectName);
    QQuickWindow *w = appWindow();
    if (!item || !w)
        return false;
    for (QQuickItem *i = w->activeFocusItem(); i; i = i->parentItem())
        if (i == item)
            return true;
    return false;
}

void screenshot(const QString &name)
{
    const QString dir = qEnvironmentVariable("ABRINAK_SCREENSHOT_DIR");
    if (dir.isEmpty() || !appWindow())
        return;
    QTest::qWait(400); // images and the last layout
    appWindow()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
