#pragma once
// A tiny HTTP/1.1 peer for tests that need answers the real backend never gives
// (malformed bodies, HTML error pages, chosen statuses, answers that never come or
// never end). It records requests.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "core/json.h"

struct FixtureRequest
{
    QByteArray method;
    QByteArray target; // path with query
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    [[nodiscard]] QString path() const;
    [[nodiscard]] QString query() const;
    /// The query's keys and decoded values, in the order they were sent.
    [[nodiscard]] QList<QPair<QString, QString>> queryItems() const;
    /// The body parsed as JSON (throws on anything else, which fails the test).
    [[nodiscard]] Json json() const;
};

struct FixtureResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    /// How the peer answers: whole, never (the request is read and left unanswered),
    /// with a body that never ends (`body` repeated until the client hangs up), or cut
    /// short: the first `sentBytes` of `body`, then the connection closes (`cutShort`
    /// announces the whole body's length, `cutShortNoLength` no length at all).
    enum class Kind { whole, never, endless, cutShort, cutShortNoLength } kind = Kind::whole;
    QList<QPair<QByteArray, QByteArray>> headers = {}; // extra response headers
    qsizetype sentBytes = 0; ///< cut short: how much of the body goes out
    /// When `req` asks for "bytes=N-", a 206 with `whole` from N and its Content-Range.
    void answerRange(const FixtureRequest &req, const QByteArray &whole);
};

class HttpFixture : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FixtureResponse(const FixtureRequest &)>;
    explicit HttpFixture(Handler handler = {}, QObject *parent = nullptr);
    /// Listening on another loopback address (127.0.0.2, say: another origin).
    HttpFixture(const QHostAddress &address, Handler handler);
    /// A handler that reads every request and answers none (a peer that hangs).
    static Handler neverAnswers();

    void setHandler(Handler handler) { _handler = std::move(handler); }
    /// Answers this path (without query) with a fixed response.
    void route(const QString &path, FixtureResponse response);

    [[nodiscard]] QString url() const;
    [[nodiscard]] const QList<FixtureRequest> &requests() const { return _requests; }
    [[nodiscard]] int count(const QString &path) const;
    /// The latest request; an empty one when none arrived.
    [[nodiscard]] FixtureRequest last() const { return _requests.value(_requests.size() - 1); }
    void clear() { _requests.clear(); }

private:
    void onConnection();
    static void sendEndless(QTcpSocket *socket, const FixtureResponse &resp);
    QTcpServer _server;
    Handler _handler;
    QHash<QString, FixtureResponse> _routes;
    QList<FixtureRequest> _requests;
};
