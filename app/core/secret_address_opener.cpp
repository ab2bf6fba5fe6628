#include "core/secret_address_opener.h"

#include "core/desktop_portal.h"

#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcSecretAddress, "abrinak.desktop.address")

namespace {
/// A request line and headers larger than this are no browser's.
constexpr qsizetype maxRequestBytes = 16 * 1024;
constexpr int requestTimeoutMs = 10000;

QByteArray randomPath()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return '/' + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

/// "0100007F:1F90": how /proc/net/tcp writes an IPv4 address and port.
QByteArray tableForm(const QHostAddress &address, quint16 port)
{
    return QByteArray::number(qToBigEndian(address.toIPv4Address()), 16).rightJustified(8, '0').toUpper() + ':'
           + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}
} // namespace

SecretAddressOpener::SecretAddressOpener(QObject *parent)
    : QObject(parent)
    , _bus(QDBusConnection::sessionBus())
    , _launch([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

SecretAddressOpener::~SecretAddressOpener() = default;

QCoro::Task<bool> SecretAddressOpener::open(const QUrl &given)
{
    const QUrl address = given; // the caller's may go while this waits
    if (!address.isValid())
        co_return false;
    QPointer<SecretAddressOpener> self(this);
    const QDBusConnection bus = _bus;
    const bool portal = co_await desktop_portal::openUri(address, bus);
    if (portal || !self)
        co_return portal;
    if (!_servePage(address))
        co_return false;
    const bool launched = _launch && _launch(_pageAddress);
    if (!launched)
        _closePage();
    co_return launched;
}

bool SecretAddressOpener::_servePage(const QUrl &address)
{
    _closePage();
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        qCWarning(lcSecretAddress) << "no local page for the browser:" << server->errorString();
        delete server;
        return false;
    }
    _page = server;
    _target = address;
    _pagePath = randomPath();
    _pageAddress = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort()) + QString::fromLatin1(_pagePath));
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            _answer(socket);
    });
    QTimer::singleShot(pageLifetimeMs, server, [this] { _closePage(); });
    return true;
}

void SecretAddressOpener::_answer(QTcpSocket *socket)
{
    socket->setParent(this);
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->read(maxRequestBytes + 1 - buffer->size());
        if (buffer->size() > maxRequestBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (!buffer->contains("\r\n\r\n"))
            return;
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const auto reply = [socket](const QByteArray &status, const QByteArray &headers) {
            socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Cache-Control: no-store\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        };
        if (line.size() != 3 || line.at(0) != "GET" || line.at(1) != _pagePath || _target.isEmpty()) {
            reply("404 Not Found", {});
            return;
        }
        // Another local user who read the local address off a command line gets nothing.
        const std::optional<uint> uid = loopbackPeerUid(*socket);
        if (uid && *uid != uint(::getuid())) {
            qCWarning(lcSecretAddress) << "another user asked for the page; refused";
            reply("403 Forbidden", {});
            return;
        }
        reply("303 See Other", "Location: " + _target.toEncoded() + "\r\nReferrer-Policy: no-referrer\r\n");
        // Once only: the address and its secret are gone from the app's side too.
        _closePage();
    });
}

void SecretAddressOpener::_closePage()
{
    if (_page) {
        _page->close();
        _page->deleteLater();
    }
    _page = nullptr;
    _target.clear();
    _pagePath.clear();
    _pageAddress.clear();
}

std::optional<uint> SecretAddressOpener::loopbackPeerUid(const QTcpSocket &accepted)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The peer's own row: its local end is our peer, its remote end is us.
    const QByteArray peer = tableForm(accepted.peerAddress(), accepted.peerPort());
    const QByteArray us = tableForm(accepted.localAddress(), accepted.localPort());
    table.readLine(); // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 7 && fields.at(1) == peer && fields.at(2) == us) {
            bool ok = false;
            const uint uid = fields.at(7).toUInt(&ok);
            if (ok)
                return uid;
        }
    }
    return std::nullopt;
}
