#pragma once
// The whole app in process, started as the program starts it, against the real
// local backend, with the keychain on a private session bus and a keyring of the
// test's own.
#include "support/app_window.h"
#include "support/private_keyring.h"
#include "support/test_server.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

class AppSession
{
public:
    /// `serverArguments` go to the local backend (for example a seeded folder).
    explicit AppSession(const QStringList &serverArguments = {});
    ~AppSession();
    /// Starts the bus, the keyring and the backend, then the app; false on failure.
    bool start();
    void stopApp();

    TestServer server;
    QTemporaryDir home;

private:
    PrivateKeyring _keyring;
};

/// The window's focus is on the named visible item or inside it.
bool focusWithin(const QString &objectName);
