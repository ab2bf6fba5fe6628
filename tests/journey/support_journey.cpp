/*
 * Runs the app inside the test process, with a keyring and backend started before it, and tells
 * whether the focus lies within a named item.
 */
#include "support_journey.h"

#include "main/startup.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTest>

AppSession::AppSession(const QStringList &serverArguments) : server(serverArguments) {}

AppSession::~AppSession()
{
    // The app goes first, while its keyring and backend are still there.
    stopApp();
    _keyring.stop();
}

bool AppSession::start()
{
    if (!_keyring.start(home.path()))
        return false;
    // Set before startApp(), so the app starts with it in its environment.
    qputenv("XDG_DOWNLOAD_DIR", home.filePath(QStringLiteral("downloads")).toUtf8());

    if (!server.start())
        return false;
    abrinak::StartOptions o;
    o.configPath = server.writeConfig();
    o.width = 1280;
    o.height = 800;
    o.sizeGiven = true;
    abrinak::startApp(*qApp, o);
    QDeadlineTimer up(20000);
    // Waiting through qWait() keeps events running, which the loading needs.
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

bool focusWithin(const QString &objectName)
{
    QQuickItem *item = findVisible(objectName);
    QQuickWindow *w = appWindow();
    if (!item || !w)
        return false;
    // Climbs from the focused item, so focus on a descendant counts.
    for (QQuickItem *i = w->activeFocusItem(); i; i = i->parentItem())
        if (i == item)
            return true;
    return false;
}
