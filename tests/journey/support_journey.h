#pragma once
// The whole app in process, started as the program starts it, against the real
// local backend, with the keychain on a private session bus and a keyring of the
// test's own; and small helpers to find and drive the window's items.
#include "support/private_keyring.h"
#include "support/test_server.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

class AppSession
{
public:
    AppSession();
    ~AppSession();
    /// Starts the bus, the keyring and the backend, then the app; false on failure.
    bool start();
    void stopApp();

    TestServer server;
    QTemporaryDir home;

private:
    PrivateKeyring _keyring;
};

QQuickWindow *appWindow();
/// The first visible item of that object name (window and popups).
QQuickItem *findVisible(const QString &objectName);
/// Visible items whose object name starts with `prefix`, in tree order.
QList<QQuickItem *> findAllVisible(const QString &prefix);
void clickItem(QQuickItem *item);
/// The window's focus is on the named visible item or inside it.
bool focusWithin(const QString &objectName);
/// The page of the route on top, once its host has loaded it.
bool topPageLoaded();
void typeText(const QString &text);
/// Saves the window as NAME.png into ABRINAK_SCREENSHOT_DIR when that is set.
void screenshot(const QString &name);
