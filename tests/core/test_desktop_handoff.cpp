// What the app hands to the desktop. An address that carries the access token (the
// pricing page) goes over D-Bus (the portal's OpenURI), or else through a one-time
// local page that redirects to it: no process's arguments and no console line ever
// hold the token. A checked installer goes to the portal as its descriptor.
#include "auth/auth_state.h"
#include "core/app_config.h"
#include "core/registry.h"
#include "core/secret_address_opener.h"
#include "drive/drive_navigation.h"
#include "setup/app_setup.h"
#include "support/await.h"
#include "support/console_recorder.h"
#include "support/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/test_server.h"
#include "updates/update_opener.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct Answer
{
    // Stays 0 when no HTTP answer came, since the missing attribute converts to 0; the error then
    // tells why.
    int status = 0;
    QByteArray location;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};
// Waits in an event loop, so a page served by this same thread can answer meanwhile. Redirects are
// not followed: the tests need the 303 and its Location themselves.
Answer get(const QUrl &url)
{
    // A new manager for each call means a new connection. A second request for the one-time page
    // therefore meets the closed port, not a socket kept open from the first.
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nam.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location"),
             reply->error()};
    delete reply;
    return a;
}

/// Asks for `path` on 127.0.0.1:`port` as another user (uid 65534) and gives the status line.
QByteArray getAsAnotherUser(quint16 port, const QByteArray &path)
{
    // The child writes the answer into pipeFds[1] and the parent reads it from pipeFds[0].
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    // The child leaves through _exit on each path, so neither destructors nor exit handlers copied
    // from the test process run in it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
            ::_exit(2);
        const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::write(s, request.constData(), size_t(request.size())) < 0)
            ::_exit(3);
        // The last byte stays out of the read, so at most 255 bytes come back, which fit in the
        // pipe without a reader.
        char answer[256] = {};
        const ssize_t n = ::read(s, answer, sizeof answer - 1);
        if (n > 0 && ::write(pipeFds[1], answer, size_t(n)) < 0)
            ::_exit(4);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The page answers from this thread's event loop.
    int status = 0;
    // Polling with WNOHANG leaves room for qWait to run the event loop. A blocking waitpid would
    // stop the page from answering while the child waits for that answer.
    QDeadlineTimer deadline(10000);
    while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired())
        QTest::qWait(20);
    QByteArray out(256, '\0');
    const ssize_t n = ::read(pipeFds[0], out.data(), size_t(out.size()));
    ::close(pipeFds[0]);
    // A failed read gives -1 and counts as no answer, so the caller compares against an empty
    // text.
    out.resize(n > 0 ? n : 0);
    return out.left(out.indexOf("\r\n"));
}
} // namespace

/// Stands in for the browser: what QDesktopServices would put on xdg-open's command line.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices finds this by the name given to setUrlHandler, so it has to remain a slot
    // called open that takes one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

// The bus and the console recorder last for the whole run, while a FakePortal lives inside the one
// test that makes it. That is how the tests without a portal find none on the same bus.
class TestDesktopHandoff : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    PrivateSessionBus bus;
    // Held by pointer so that recording can end before the last check reports its result.
    std::unique_ptr<ConsoleRecorder> console;
    // The %7C is an encoded "|", which shows whether the address keeps its encoding on the way.
    // The tests look for the part "secret-42", which no encoding changes.
    const QUrl secret{QStringLiteral("https://site.test/pricing/?accessToken=tok%7Csecret-42")};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bus.start());
        QCoreApplication::setOrganizationName(QStringLiteral(ABRINAK_COMPANY));
        QCoreApplication::setApplicationName(QStringLiteral(ABRINAK_PRODUCT));
        console = std::make_unique<ConsoleRecorder>();
    }

    void portalTakesTheAddressOverTheBus()
    {
        FakePortal portal(bus.address());
        QVERIFY(portal.registered());
        SecretAddressOpener opener;
        QList<QUrl> launched;
        // Takes the place of starting a browser and says it worked, so a fall back to it would be
        // seen in the list.
        opener.setLauncher([&](const QUrl &url) { launched.append(url); return true; });
        QVERIFY(awaitTask(opener.open(secret)));
        // The portal must get the encoded form: a decoded %7C would make this a different text.
        QCOMPARE(portal.uris, QStringList{secret.toString(QUrl::FullyEncoded)});
        QVERIFY(launched.isEmpty());
    }

    void withoutAPortalTheBrowserGetsOnlyAOneTimeLocalPage()
    {
        SecretAddressOpener opener;
        QList<QUrl> launched;
        opener.setLauncher([&](const QUrl &url) { launched.append(url); return true; });
        QVERIFY(awaitTask(opener.open(secret)));
        QCOMPARE(launched.size(), 1);
        const QUrl local = launched.first();
        QCOMPARE(local.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(!local.toString().contains(QLatin1String("secret-42")));
        // The leading slash and 32 characters; at four bits per hex digit, 32 digits make 128
        // bits.
        QCOMPARE(local.path().size(), 33); // a random 128-bit path

        // Any other path finds nothing, and the page stays for the browser.
        QUrl wrong = local;
        wrong.setPath(QStringLiteral("/favicon.ico"));
        QCOMPARE(get(wrong).status, 404);
        const Answer first = get(local);
        // After a 303 the browser asks for the new address with GET.
        QCOMPARE(first.status, 303);
        QCOMPARE(first.location, secret.toEncoded());
        // Once only: the page is gone after the browser had it.
        QCOMPARE(get(local).error, QNetworkReply::ConnectionRefusedError);
        QVERIFY(opener.pageAddress().isEmpty());
    }

    void anotherLocalUserGetsNothing()
    {
        // Only root may take on another user's id, which getAsAnotherUser needs.
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        SecretAddressOpener opener;
        QList<QUrl> launched;
        opener.setLauncher([&](const QUrl &url) { launched.append(url); return true; });
        QVERIFY(awaitTask(opener.open(secret)));
        const QUrl local = launched.value(0);
        QCOMPARE(getAsAnotherUser(quint16(local.port()), local.path().toLatin1()), QByteArray("HTTP/1.1 403 Forbidden"));
        // The refusal did not use the page up: its own user still gets the redirect afterwards.
        QCOMPARE(get(local).status, 303);
    }

    void installerGoesToThePortalAsTheCheckedDescriptor()
    {
        FakePortal portal(bus.address());
        QVERIFY(portal.registered());
        const QString path = home.filePath(QStringLiteral("setup.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("checked bytes");
        f.close();
        QFile opened(path);
        // This file stays open until the opener is done, since the installer carries just its
        // handle number.
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // Whatever the path holds later, the desktop opens the bytes behind the descriptor.
        QFile::remove(path);
        // The path is now a link to a file that does not exist, so opening by path could not give
        // the expected bytes.
        QVERIFY(QFile::link(home.filePath(QStringLiteral("elsewhere")), path));
        const std::unique_ptr<UpdateOpener> opener = createDesktopUpdateOpener();
        const CheckedInstaller installer{path, opened.handle()};
        QVERIFY(awaitTask(opener->openFile(installer)));
        QCOMPARE(portal.files, QList<QByteArray>{QByteArray("checked bytes")});
    }

    void upgradeButtonNeverPutsTheTokenOnACommandLine()
    {
        // The real button's path, against the local backend (which serves the page).
        TestServer server;
        QVERIFY(server.start());
        // Set before the app is set up, so that its data and settings go under the test's
        // temporary folder.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        Registry registry;
        AppSetupOptions o;
        o.configPath = server.writeConfig();
        o.secrets = std::make_unique<MemorySecretStore>();
        o.desktopNotifications = false;
        o.pushMessaging = false;
        awaitTask(setUpApp(registry, std::move(o)));
        Json form = Json::object();
        form["email"] = TestServer::demoEmail;
        form["password"] = TestServer::demoPassword;
        awaitTask(registry.get<AuthState>()->login(form));
        const QString token = registry.get<AppHttpClient>()->accessToken().value_or(QString());
        // An empty token would make the later checks worthless, as contains() finds an empty
        // string in any text.
        QVERIFY(!token.isEmpty());

        BrowserStandIn browser;
        // Both schemes are caught: http for the local page, https for an address handed over
        // directly. The handlers are removed again below, before the browser object they point to
        // goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        DriveNavigation navigation({nullptr, registry.get<AppHttpClient>(), registry.get<AppConfig>(),
                                    registry.get<AuthState>(), {}});
        navigation.openUpgrade();
        // The hand-over may come after openUpgrade() has returned, so the test waits for it.
        QTRY_COMPARE(browser.urls.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        const QUrl handed = browser.urls.first();
        QVERIFY2(!handed.toString().contains(token), qPrintable(handed.toString()));

        // Followed as a browser would: the backend's pricing page, with the token.
        const Answer redirect = get(handed);
        QCOMPARE(redirect.status, 303);
        const QUrl pricing = QUrl::fromEncoded(redirect.location);
        // The address must be the one built from the configured account site and the token of this
        // login, not merely some page that answers.
        QCOMPARE(pricing, upgradeAddress(registry.get<AppConfig>()->localConfig.accountSiteUrl(), token));
        QCOMPARE(get(pricing).status, 200);
        QVERIFY2(console->lineWith(token).isEmpty(), qPrintable(console->lineWith(token)));
    }

    void cleanupTestCase()
    {
        // The line is copied out first because the recorder is gone after reset(). The reset
        // stands before the check, as a failing QVERIFY2 leaves the function at once.
        const QString leaked = console->lineWith(QStringLiteral("secret-42"));
        console.reset();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked));
    }
};

// QDesktopServices belongs to Qt Gui, so the plain core application of QTEST_GUILESS_MAIN would
// not do here.
QTEST_MAIN(TestDesktopHandoff)
#include "test_desktop_handoff.moc"
