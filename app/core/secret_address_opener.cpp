/*
 * Hands an address to the desktop portal and, when that fails, serves a short-lived local page
 * that redirects to it. open() drives both ways; _servePage() sets up the listener and the shared
 * state (server, target, path, page address), _answer() handles each connection, and _closePage()
 * clears that state. One page exists at a time, so a later fallback replaces an earlier one.
 * Accepted sockets outlive the page they came through, which is why _answer() checks the target
 * again before replying. Everything runs on the object's event loop.
 */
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

#include <cerrno>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSecretAddress, "abrinak.desktop.address")

namespace {
/// A request line and headers larger than this are no browser's.
constexpr qsizetype maxRequestBytes = 16 * 1024;
constexpr int requestTimeoutMs = 10000;

QByteArray randomPath()
{
    // Four 32-bit words are 16 bytes, so the path is a slash and 32 hex digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return '/' + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

/// The owner of the TCP socket whose local end is `local` and remote end `remote`,
/// asked of the kernel itself (sock_diag over netlink: one exact lookup, unlike a
/// read of /proc/net/tcp, which may miss a row while other connections come and go).
std::optional<uint> socketOwner(const QHostAddress &local, quint16 localPort, const QHostAddress &remote,
                                quint16 remotePort)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    // Bounds the wait for the kernel's answer to one second; on a timeout recv() fails and the
    // owner stays empty.
    const timeval wait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // Every bit set: the lookup does not filter by TCP state.
    message.request.idiag_states = ~0U;
    // Ports and addresses go in network byte order. The source is the local end of the socket
    // being looked up, not of the one asking.
    message.request.id.idiag_sport = htons(localPort);
    message.request.id.idiag_dport = htons(remotePort);
    message.request.id.idiag_src[0] = htonl(local.toIPv4Address());
    message.request.id.idiag_dst[0] = htonl(remote.toIPv4Address());
    // No cookie is known for the socket, so the kernel is told to match on addresses and ports
    // alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    std::optional<uint> owner;
    if (::send(fd, &message, sizeof message, 0) == ssize_t(sizeof message)) {
        alignas(nlmsghdr) char answer[8192];
        ssize_t n;
        do {
            n = ::recv(fd, answer, sizeof answer, 0);
        } while (n < 0 && errno == EINTR);
        // One datagram may hold several messages. The first socket record gives the owner; an
        // error or end message stops the walk with none.
        for (auto *h = reinterpret_cast<nlmsghdr *>(answer); n > 0 && NLMSG_OK(h, size_t(n)); h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY && h->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                owner = static_cast<const inet_diag_msg *>(NLMSG_DATA(h))->idiag_uid;
                break;
            }
            if (h->nlmsg_type == NLMSG_ERROR || h->nlmsg_type == NLMSG_DONE)
                break;
        }
    }
    ::close(fd);
    return owner;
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
    // The object may be destroyed while the portal call is pending. The guard and the copied bus
    // let the coroutine go on without touching members until it has checked.
    QPointer<SecretAddressOpener> self(this);
    const QDBusConnection bus = _bus;
    const bool portal = co_await desktop_portal::openUri(address, bus);
    // With the object gone and the portal refusing, this returns false and starts no page.
    if (portal || !self)
        co_return portal;
    if (!_servePage(address))
        co_return false;
    // The launcher sees only the page's address, never the target. If it fails, nobody will come
    // for the page, so it is closed at once.
    const bool launched = _launch && _launch(_pageAddress);
    if (!launched)
        _closePage();
    co_return launched;
}

bool SecretAddressOpener::_servePage(const QUrl &address)
{
    _closePage();
    auto *server = new QTcpServer(this);
    // Port 0 lets the system pick a free port, read back below for the page address.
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
    // The timer belongs to this server and dies with it, so an old page's timeout cannot close a
    // newer page.
    QTimer::singleShot(pageLifetimeMs, server, [this] { _closePage(); });
    return true;
}

void SecretAddressOpener::_answer(QTcpSocket *socket)
{
    // Sockets start as children of the server. Without the new parent, _closePage() would delete
    // the one still sending its redirect together with the server.
    socket->setParent(this);
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    // Counts from the accept and is not restarted by data, so a request trickling in slowly is cut
    // off as well.
    QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->read(maxRequestBytes + 1 - buffer->size());
        // The read above takes at most one byte beyond the limit: 16385 in all against 16384. That
        // extra byte is what shows the request is too large.
        if (buffer->size() > maxRequestBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        // The blank line ending the headers has not come yet; the bytes stay in the buffer for the
        // next readyRead.
        if (!buffer->contains("\r\n\r\n"))
            return;
        // One answer per connection: bytes arriving later must not start a second one.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // "GET /path HTTP/1.1" splits into exactly three parts.
        const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const auto reply = [socket](const QByteArray &status, const QByteArray &headers) {
            socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Cache-Control: no-store\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            // Closes once the written bytes are sent; the disconnected signal then deletes the
            // socket.
            socket->disconnectFromHost();
        };
        // The target check matters for a socket accepted before the page closed: the path is empty
        // by then, and a request with an empty path would equal it.
        if (line.size() != 3 || line.at(0) != "GET" || line.at(1) != _pagePath || _target.isEmpty()) {
            reply("404 Not Found", {});
            return;
        }
        // Another local user who read the local address off a command line gets
        // nothing; nor does a connection whose owner cannot be told.
        const std::optional<uint> uid = loopbackPeerUid(*socket);
        // A refusal, like the 404 above, leaves the page open, so a stray request does not use up
        // the one answer.
        if (!uid || *uid != uint(::getuid())) {
            qCWarning(lcSecretAddress) << (uid ? "another user asked for the page; refused"
                                               : "the page's asker cannot be told; refused");
            reply("403 Forbidden", {});
            return;
        }
        // Must come before _closePage(), which clears the target this header is built from.
        reply("303 See Other", "Location: " + _target.toEncoded() + "\r\nReferrer-Policy: no-referrer\r\n");
        // Once only: the address and its secret are gone from the app's side too.
        _closePage();
    });
}

void SecretAddressOpener::_closePage()
{
    // close() stops new connections at once, while deletion waits for the event loop because this
    // can run inside the server's own timer. With no page open only the fields are cleared.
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
    // The peer's own socket: its local end is our peer, its remote end is us.
    if (const std::optional<uint> owner
        = socketOwner(accepted.peerAddress(), accepted.peerPort(), accepted.localAddress(), accepted.localPort()))
        return owner;
    // Where netlink is closed to the app: the kernel's table, read in one go.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray peer = tableForm(accepted.peerAddress(), accepted.peerPort());
    const QByteArray us = tableForm(accepted.localAddress(), accepted.localPort());
    const QList<QByteArray> rows = table.readAll().split('\n');
    for (const QByteArray &row : rows) {
        const QList<QByteArray> fields = row.simplified().split(' ');
        // After simplified() the columns are single-spaced: 1 is the local end, 2 the remote end
        // and 7 the user id. The heading row matches neither address.
        if (fields.size() > 7 && fields.at(1) == peer && fields.at(2) == us) {
            bool ok = false;
            const uint uid = fields.at(7).toUInt(&ok);
            if (ok)
                return uid;
        }
    }
    return std::nullopt;
}
