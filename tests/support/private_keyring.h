#pragma once
// A private session bus with a keyring of the test's own: the real keychain code
// runs against it, and nothing reaches the user's own keyring. It also points HOME
// and the XDG folders at the test's folder, so the daemons keep their files there.
#include <QProcess>
#include <QString>

class PrivateKeyring
{
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    /// Sets HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR below `home`,
    /// starts the bus and the keyring and waits until the secret service answers.
    /// False (with the reason in `error`) when either cannot start.
    bool start(const QString &home, QString *error = nullptr);
    void stop();

private:
    QProcess _bus;
    QProcess _keyring;
};
