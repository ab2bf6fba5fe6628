#pragma once
#include "core/backend_error.h"
#include "core/json.h"

#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

/// Lets the caller abandon a request; the request then fails with isCancel set.
class CancelToken
{
public:
    void cancel();
    [[nodiscard]] bool isCancelled() const { return _cancelled; }
    void attach(QNetworkReply *reply);

private:
    bool _cancelled = false;
    QPointer<QNetworkReply> _reply;
};
using CancelTokenPtr = std::shared_ptr<CancelToken>;

/// Per-request overrides.
struct RequestOptions
{
    bool plainText = false; ///< give the body as text instead of decoding JSON
    QList<QPair<QByteArray, QByteArray>> headers;
    /// Replaces the client's time limit for this request.
    std::optional<std::chrono::milliseconds> timeout;
};

/// Metadata of a paginated list response.
struct Pagination
{
    qint64 currentPage = 1;
    qint64 from = 0;
    qint64 lastPage = 1;
    qint64 perPage = 25;
    qint64 to = 0;
    qint64 total = 0;

    static Pagination empty() { return {}; }
    static Pagination fromJson(const Json &j);
    [[nodiscard]] Json toJson() const;
    bool operator==(const Pagination &) const = default;
};

/// 1, true or "true" are true; everything else (null included) is false.
bool toBool(const Json &value);

/// The app's one client for the backend's REST interface.
class AppHttpClient : public QObject
{
    Q_OBJECT
public:
    AppHttpClient(const QString &backendAddress, const QString &apiVersion, QObject *parent = nullptr);
    /// Ends the running requests first (see endRequests()).
    ~AppHttpClient() override;

    /// Ends every running request: each task awaiting one resumes now with a
    /// cancelled BackendError (requestFailed is not emitted) and unwinds.
    /// Later requests fail the same way at once. For the app's end, while the
    /// objects those tasks belong to still exist.
    void endRequests();

    [[nodiscard]] QString backendAddress() const { return _backendAddress; }
    [[nodiscard]] QString baseAddress() const { return _baseAddress; }
    [[nodiscard]] std::optional<QString> accessToken() const { return _accessToken; }
    void setAccessToken(const std::optional<QString> &token);
    /// Only the Authorization header, for requests sent through other clients.
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> authHeaders() const;
    [[nodiscard]] QList<QPair<QByteArray, QByteArray>> defaultHeaders() const;

    /// Time limit of a whole request, from sending to the answer's last byte. A request
    /// that runs out of time fails like one without a connection.
    static constexpr std::chrono::milliseconds defaultRequestTimeout{30000};
    [[nodiscard]] std::chrono::milliseconds requestTimeout() const { return _requestTimeout; }
    void setRequestTimeout(std::chrono::milliseconds limit) { _requestTimeout = limit; }
    /// Largest answer body taken in; a larger one fails the request. Files are not
    /// fetched through this client (downloads stream to disk), so this bounds JSON.
    static constexpr qint64 defaultMaxResponseBytes = 8 * 1024 * 1024;
    [[nodiscard]] qint64 maxResponseBytes() const { return _maxResponseBytes; }
    void setMaxResponseBytes(qint64 bytes) { _maxResponseBytes = bytes; }

    QCoro::Task<Json> get(QString path, Json params = Json::object(), RequestOptions options = {},
                          CancelTokenPtr cancelToken = {});
    /// GET with a plain-text response.
    QCoro::Task<QString> getText(QString path, Json params = Json::object(), RequestOptions options = {},
                                 CancelTokenPtr cancelToken = {});
    /// GET with the response's bytes as they came (for a caller that parses them elsewhere).
    QCoro::Task<QByteArray> getBytes(QString path, Json params = Json::object(), RequestOptions options = {},
                                     CancelTokenPtr cancelToken = {});
    QCoro::Task<Json> post(QString path, Json payload = Json::object());
    /// Sent as POST with "_method": "PUT" in the body.
    QCoro::Task<Json> put(QString path, Json payload = Json::object());
    /// Sent as DELETE with "_method": "DELETE" in the body.
    QCoro::Task<Json> delete_(QString path, Json payload = Json::object());

    /// Makes an address the backend gives relative to its root absolute.
    [[nodiscard]] QString prefixUrl(const QString &address) const;
    /// Full request address of a path (a full address stays unchanged).
    [[nodiscard]] QUrl resolve(const QString &path, const Json &params = Json::object()) const;

    QNetworkAccessManager *network() { return &_nam; }

    /// The last request that ended (not cancelled) reached the backend: it
    /// answered, whatever the answer. True until a request says otherwise.
    [[nodiscard]] bool reachable() const { return _reachable; }

Q_SIGNALS:
    void reachableChanged(bool reachable);
    /// A request failed, before the task that sent it sees the error (the sign-in
    /// state turns a 401 into a sign-out here). Not for the requests the client
    /// ends itself (endRequests()).
    void requestFailed(const BackendError &error);

private:
    QCoro::Task<QByteArray> send(QByteArray verb, QString path, Json params, std::optional<Json> body,
                                 RequestOptions options, CancelTokenPtr cancelToken);
    [[noreturn]] void fail(BackendError error);
    /// The JSON of a successful answer's body (none when empty); an unreadable body fails.
    Json decode(const QByteArray &data, const QUrl &url);

    QString _backendAddress;
    QString _baseAddress;
    std::optional<QString> _accessToken;
    QByteArray _authorization;
    std::chrono::milliseconds _requestTimeout = defaultRequestTimeout;
    qint64 _maxResponseBytes = defaultMaxResponseBytes;
    QNetworkAccessManager _nam;
    /// Requests sent and not yet answered; a task awaits each.
    QSet<QNetworkReply *> _running;
    /// endRequests() ran: nothing more is sent.
    bool _requestsEnded = false;
    bool _reachable = true;
};

/// Same scheme, host and port (a missing port is the scheme's own).
bool isSameOrigin(const QUrl &a, const QUrl &b);

/// Request address with the access token removed, for error texts and logs.
QString redactedUri(const QUrl &url);
