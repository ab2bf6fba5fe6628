#pragma once
// Opens an address that carries a secret (the pricing page's access token) in the
// desktop's browser without the secret ever reaching a process's arguments, which
// every local user can read, or a log line:
//  1. through the desktop portal's OpenURI, which takes the address over D-Bus;
//  2. else through a one-time page of the app's own on 127.0.0.1 (a random port and a
//     random path) that redirects to the address: only that local address goes to the
//     browser's command line. The page answers once, within a time limit, and only a
//     connection of this user's gets the redirect (its owner asked of the kernel).
#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

class SecretAddressOpener : public QObject
{
    Q_OBJECT
public:
    /// Hands a local address to the browser (QDesktopServices::openUrl by default).
    using Launcher = std::function<bool(const QUrl &)>;
    /// How long the one-time page waits for the browser.
    static constexpr int pageLifetimeMs = 120000;

    explicit SecretAddressOpener(QObject *parent = nullptr);
    ~SecretAddressOpener() override;

    void setBus(QDBusConnection bus) { _bus = std::move(bus); }
    void setLauncher(Launcher launcher) { _launch = std::move(launcher); }

    /// True when the portal took the address or the browser was given the local page.
    QCoro::Task<bool> open(const QUrl &address);

    /// The local page's address while one waits (empty otherwise).
    [[nodiscard]] QUrl pageAddress() const { return _pageAddress; }

    /// The user id that owns the other end of an accepted loopback connection (by
    /// sock_diag, else /proc/net/tcp); none when the kernel does not say.
    static std::optional<uint> loopbackPeerUid(const QTcpSocket &accepted);

private:
    bool _servePage(const QUrl &address);
    void _answer(QTcpSocket *socket);
    void _closePage();

    QDBusConnection _bus;
    Launcher _launch;
    QPointer<QTcpServer> _page;
    QUrl _pageAddress;
    QByteArray _pagePath;
    QUrl _target;
};
