/*
 * Runs dbus-daemon as a child process, reads the address it prints and puts that into the
 * environment, where code that connects later finds it.
 */
#include "support/private_session_bus.h"

#include "support/child_process.h"

#include <QDeadlineTimer>

PrivateSessionBus::~PrivateSessionBus()
{
    if (_daemon && _daemon->state() != QProcess::NotRunning) {
        // Asks politely first and kills only after three seconds.
        _daemon->terminate();
        if (!_daemon->waitForFinished(3000))
            _daemon->kill();
        _daemon->waitForFinished(1000);
    }
}

bool PrivateSessionBus::start()
{
    _daemon = std::make_unique<QProcess>();
    // Must come before start(), as the modifier runs in the newly forked child.
    dieWithThisProcess(*_daemon);
    _daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _daemon->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!_daemon->waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    QByteArray line;
    // The address may come in pieces, so bytes are gathered up to the newline or the deadline.
    while (!deadline.hasExpired() && !line.contains('\n')) {
        _daemon->waitForReadyRead(200);
        line += _daemon->readAllStandardOutput();
    }
    _address = QString::fromUtf8(line).trimmed();
    if (_address.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
    return true;
}
