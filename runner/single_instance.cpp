#include "single_instance.h"

#include "hand_off.h"
#include "runner_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcInstance, "abrinak.runner")

/// Only the user's own processes may hand files over; the folder's rights say so
/// already, the peer's credentials make sure.
static bool peerIsThisUser(QLocalSocket *socket)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel supplies the peer's uid; a failed query counts as another user.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , _name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    // The lock is still held here, so no new start can take it while this socket is being closed.
    if (_server)
        _server->close();
}

QString SingleInstance::socketPath() const
{
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the user's name keeps them per user.
    return _name + QLatin1Char('.') + qEnvironmentVariable("USERNAME");
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(_name);
#endif
}

bool SingleInstance::acquire()
{
    QString lockPath = socketPath() + QStringLiteral(".lock");
#ifdef Q_OS_WIN
    // A pipe name is not a file path, so on Windows the lock gets a real folder, created if
    // absent.
    lockPath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(_name + QStringLiteral(".lock"));
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
#endif
    _lock = std::make_unique<QLockFile>(lockPath);
    // Only a dead holder makes the lock stale, never its age.
    _lock->setStaleLockTime(0);
    if (!_lock->tryLock(0)) {
        if (_lock->error() != QLockFile::LockFailedError)
            qCWarning(lcInstance) << "instance lock not usable:" << lockPath;
        // Covers a held lock and an unusable lock file alike; the caller then tries handOff, and
        // no server exists.
        _lock.reset();
        return false;
    }
    // Whatever socket is there belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath());
    _server = std::make_unique<QLocalServer>();
    // The access option takes effect only when set before listen.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    _server->setMaxPendingConnections(16);
    connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstance::_accept);
    if (!_server->listen(socketPath()))
        qCWarning(lcInstance) << "later starts cannot reach this instance:" << _server->errorString();
    else
        qCDebug(lcInstance).noquote() << "listening for later starts";
    // Holding the lock is what counts: a failed listen still leaves this the first instance,
    // merely one that later starts cannot reach.
    return true;
}

void SingleInstance::resume()
{
    _accept();
}

void SingleInstance::_accept()
{
    // Connections beyond the ones being read wait, accepted by the server or in the
    // system's queue: their bytes stay in the socket buffers, not in this process.
    while (_server && _reading < maxReading && (!_ready || _ready())) {
        QLocalSocket *socket = _server->nextPendingConnection();
        if (!socket)
            return;
        if (!peerIsThisUser(socket)) {
            qCWarning(lcInstance) << "a hand-off from another user was refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        _read(socket);
    }
    // The app is full: look again shortly.
    if (_server && _reading < maxReading && _ready && !_ready() && _server->hasPendingConnections())
        QTimer::singleShot(200, this, &SingleInstance::_accept);
}

void SingleInstance::_read(QLocalSocket *socket)
{
    ++_reading;
    auto reader = std::make_shared<handoff::Reader>();
    // A peer that never finishes its message is dropped.
    QTimer::singleShot(receiveTimeoutMs, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] {
        --_reading;
        QTimer::singleShot(0, this, &SingleInstance::_accept);
    });
    const auto feed = [this, socket, reader] {
        if (reader->state() != handoff::Reader::State::incomplete) {
            socket->readAll();
            return;
        }
        switch (reader->feed(socket->readAll())) {
        case handoff::Reader::State::incomplete:
            return;
        case handoff::Reader::State::complete: {
            const QStringList paths = reader->paths();
            reader->release();
            qCDebug(lcInstance).noquote() << "a later start handed over" << paths.size() << "paths";
            Q_EMIT pathsReceived(paths);
            Q_EMIT activationRequested();
            // The answer says the paths are taken: the sender may end.
            socket->write("\1", 1);
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        case handoff::Reader::State::otherTag:
        case handoff::Reader::State::invalid:
            qCInfo(lcInstance) << "a message that is not a hand-off was ignored";
            socket->abort();
            return;
        }
    };
    connect(socket, &QLocalSocket::readyRead, this, feed);
    // Bytes that came before it was this socket's turn.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, feed);
}

SingleInstance::HandOff SingleInstance::handOff(const QStringList &paths, HandOffTiming timing) const
{
    const QByteArray message = handoff::encode(paths);
    QElapsedTimer clock;
    clock.start();
    bool found = false;
    // A busy instance reads others first, and drops a message that took too long once
    // its turn came: sent again until it says it has it.
    for (int attempt = 0;; ++attempt) {
        QLocalSocket socket;
        bool connected = false;
        for (int i = 0; i < timing.tries && !connected; ++i) {
            socket.connectToServer(socketPath());
            connected = socket.waitForConnected(timing.intervalMs);
            if (!connected) {
                socket.abort();
                if (found && clock.elapsed() >= timing.sendTimeoutMs)
                    break;
                QThread::msleep(timing.intervalMs);
            }
        }
        if (!connected)
            return found ? HandOff::notTaken : HandOff::noInstance;
        found = true;
        socket.write(message);
        while (socket.state() == QLocalSocket::ConnectedState && socket.bytesToWrite() > 0
               && clock.elapsed() < timing.sendTimeoutMs)
            socket.waitForBytesWritten(int(std::min<qint64>(1000, timing.sendTimeoutMs - clock.elapsed())));
        while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0
               && clock.elapsed() < timing.sendTimeoutMs)
            socket.waitForReadyRead(int(std::min<qint64>(1000, timing.sendTimeoutMs - clock.elapsed())));
        const bool taken = socket.bytesAvailable() > 0 && socket.read(1) == "\1";
        socket.abort();
        if (taken)
            return HandOff::delivered;
        if (clock.elapsed() >= timing.sendTimeoutMs)
            return HandOff::notTaken;
        qCInfo(lcInstance) << "the running instance did not take the files yet; sending again";
        QThread::msleep(timing.intervalMs);
    }
}
