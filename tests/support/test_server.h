#pragma once
// Starts the real local backend for a test on a free loopback port, with its own
// data folder, and stops it when the test ends.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestServer
{
public:
    /// Fixed one-time code every server started by tests accepts.
    static constexpr const char *otpCode = "123456";
    static constexpr const char *demoEmail = "demo@abrinak.test";
    static constexpr const char *demoPassword = "demo-password";

    explicit TestServer(QStringList extraArguments = {});
    ~TestServer();

    /// Starts the server and waits until it listens. False on failure.
    bool start();
    void stop();
    /// Stops and starts again on the same port and data (for "backend gone" tests).
    bool restart();

    [[nodiscard]] QString url() const; // http://127.0.0.1:PORT
    [[nodiscard]] int port() const { return _port; }
    [[nodiscard]] QString dataDir() const { return _data.path(); }
    /// Writes an app-config.yaml pointing at this server and returns its path.
    QString writeConfig(const QString &apiVersion = QStringLiteral("v1")) const;
    QProcess *process() { return _process.get(); }

private:
    QStringList _extra;
    QTemporaryDir _data;
    QTemporaryDir _scratch;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
};
