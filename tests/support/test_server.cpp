/*
 * Runs the backend as a child process and learns its port from a file that the child writes. The
 * port and the data folder belong to the object, not to the process, so starting again after a
 * stop brings back the same address and data.
 */
#include "support/test_server.h"

#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTcpSocket>

#ifndef ABRINAK_SERVER_BIN
#define ABRINAK_SERVER_BIN "abrinak-devserver"
#endif

TestServer::TestServer(QStringList extraArguments)
    : _extra(std::move(extraArguments))
{
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start()
{
    stop();
    const QString portFile = _scratch.filePath(QStringLiteral("port"));
    // A port file left from an earlier run would be taken for the new server's answer before that
    // server listens.
    QFile::remove(portFile);
    QStringList args{QStringLiteral("--data"), _data.path(),
                     QStringLiteral("--port"), QString::number(_port),
                     QStringLiteral("--port-file"), portFile,
                     QStringLiteral("--otp-code"), QString::fromLatin1(otpCode),
                     QStringLiteral("--demo-email"), QString::fromLatin1(demoEmail),
                     QStringLiteral("--demo-password"), QString::fromLatin1(demoPassword)};
    args << _extra;
    _process = std::make_unique<QProcess>();
    dieWithThisProcess(*_process);
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process->setStandardOutputFile(QProcess::nullDevice());
    _process->start(QStringLiteral(ABRINAK_SERVER_BIN), args);
    if (!_process->waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            // An empty file converts to 0, so a file that exists but holds no port yet just leads
            // to another try.
            const int p = f.readAll().trimmed().toInt();
            if (p > 0) {
                _port = p;
                return true;
            }
        }
        // A child that has already exited ends the wait here instead of using up the 15 seconds.
        if (_process->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

void TestServer::stop()
{
    if (!_process)
        return;
    if (_process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (!_process->waitForFinished(5000)) {
            _process->kill();
            _process->waitForFinished(2000);
        }
    }
    _process.reset();
}

bool TestServer::restart()
{
    return start();
}

QString TestServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString TestServer::writeConfig(const QString &apiVersion) const
{
    const QString path = _scratch.filePath(QStringLiteral("app-config.yaml"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QStringLiteral("backend_url: %1\napi_version: %2\n").arg(url(), apiVersion).toUtf8());
    }
    return path;
}
