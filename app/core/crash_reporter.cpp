/*
 * Turns a fatal Qt message or an uncaught exception into one JSON event and posts it to the
 * address derived from a DSN. init() parses the DSN first and installs the two process-wide hooks
 * only when that succeeds. Both hooks end in captureException(), which builds the event and blocks
 * in send() until the request finishes or three seconds pass. Page changes collect in _breadcrumbs
 * meanwhile and travel with the event.
 */
#include "core/crash_reporter.h"

#include "core/navigator.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <exception>

namespace {
QtMessageHandler g_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The report goes out before the message is passed on, because Qt ends the process once a
    // fatal message has been handled.
    if (type == QtFatalMsg && CrashReporter::instance()->enabled())
        CrashReporter::instance()->captureException(QStringLiteral("Fatal"), message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void onTerminate()
{
    QString what = QStringLiteral("terminate called");
    // Null when terminate was called with no exception in flight; the first text then stands.
    // Rethrowing is how the handler gets at the exception's type and its what().
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &ex) {
            what = QString::fromUtf8(ex.what());
        } catch (...) {
            what = QStringLiteral("unknown exception");
        }
    }
    CrashReporter::instance()->captureException(QStringLiteral("UnhandledException"), what);
    // A terminate handler must not return.
    std::abort();
}
} // namespace

std::optional<CrashReporter::Dsn> CrashReporter::Dsn::parse(const QString &dsn)
{
    const QUrl url(dsn);
    if (!url.isValid() || url.userName().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    // The last path segment is the project and whatever precedes it stays as a prefix: "/sub/42"
    // gives slash 4, project "42" and the path "/sub/api/42/store/", while "/42" gives
    // "/api/42/store/".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return std::nullopt;
    Dsn d;
    d.publicKey = url.userName();
    QUrl store;
    store.setScheme(url.scheme());
    store.setHost(url.host());
    if (url.port() > 0)
        store.setPort(url.port());
    store.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/store/"));
    d.storeUrl = store;
    return d;
}

CrashReporter *CrashReporter::instance()
{
    // Never deleted, so the hooks can still reach it while static objects are being destroyed.
    static CrashReporter *self = new CrashReporter();
    return self;
}

bool CrashReporter::init(const QString &dsn, const QString &release, Navigator *navigator)
{
    _dsn = Dsn::parse(dsn);
    if (!_dsn)
        return false;
    _release = release;
    g_previousHandler = qInstallMessageHandler(messageHandler);
    std::set_terminate(onTerminate);
    if (navigator) {
        // `last` lives in the lambda between calls, so each crumb starts where the one before
        // ended; the first has an empty "from".
        connect(navigator, &Navigator::stackChanged, this, [this, navigator, last = QString()]() mutable {
            const QString now = navigator->currentRoute();
            addNavigation(last, now);
            last = now;
        });
    }
    return true;
}

void CrashReporter::addNavigation(const QString &from, const QString &to)
{
    Json crumb = Json::object();
    crumb["timestamp"] = QDateTime::currentDateTimeUtc().toSecsSinceEpoch();
    crumb["type"] = "navigation";
    crumb["category"] = "navigation";
    crumb["data"] = Json{{"from", toStd(from)}, {"to", toStd(to)}};
    _breadcrumbs.push_back(crumb);
    // Only the recent past matters for a report.
    while (_breadcrumbs.size() > 50)
        _breadcrumbs.erase(_breadcrumbs.begin());
}

Json CrashReporter::buildEvent(const QString &type, const QString &message) const
{
    Json event = Json::object();
    // Id128 prints the id as 32 hex digits, without braces or dashes.
    event["event_id"] = toStd(QUuid::createUuid().toString(QUuid::Id128));
    event["timestamp"] = toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    event["platform"] = "native";
    event["level"] = "fatal";
    event["release"] = toStd(_release);
    event["contexts"] = Json{{"os", Json{{"name", toStd(QSysInfo::prettyProductName())}}}};
    event["exception"] = Json{{"values", Json::array({Json{{"type", toStd(type)}, {"value", toStd(message)}}})}};
    event["breadcrumbs"] = Json{{"values", _breadcrumbs}};
    return event;
}

void CrashReporter::captureException(const QString &type, const QString &message)
{
    if (_dsn)
        send(buildEvent(type, message));
}

void CrashReporter::send(const Json &event)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(_dsn->storeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=abrinak/" + _release.toUtf8()
                                              + ", sentry_key=" + _dsn->publicKey.toUtf8());
    QNetworkReply *reply = nam.post(request, dumpJson(event));
    // The process may be about to end: wait a little for the event to leave.
    QEventLoop loop;
    // The loop ends on whichever comes first, the reply or the timer. A reply that is already
    // finished must skip the loop, or the wait would last the full three seconds.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    reply->abort();
    reply->deleteLater();
}
