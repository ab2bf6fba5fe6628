#include "core/app_http_client.h"

#include "core/json_fields.h"

#include <QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcHttp, "abrinak.http")

void CancelToken::cancel()
{
    _cancelled = true;
    if (_reply)
        _reply->abort();
}

void CancelToken::attach(QNetworkReply *reply)
{
    _reply = reply;
    if (_cancelled && reply)
        reply->abort();
}

Pagination Pagination::fromJson(const Json &j)
{
    Pagination p;
    if (!j.is_object())
        return p;
    p.currentPage = jsonfield::intConverting(j, "current_page").value_or(p.currentPage);
    p.from = jsonfield::intConverting(j, "from").value_or(p.from);
    p.lastPage = jsonfield::intConverting(j, "last_page").value_or(p.lastPage);
    p.perPage = jsonfield::intConverting(j, "per_page").value_or(p.perPage);
    p.to = jsonfield::intConverting(j, "to").value_or(p.to);
    p.total = jsonfield::intConverting(j, "total").value_or(p.total);
    return p;
}

Json Pagination::toJson() const
{
    Json j = Json::object();
    j["current_page"] = currentPage;
    j["from"] = from;
    j["last_page"] = lastPage;
    j["per_page"] = perPage;
    j["to"] = to;
    j["total"] = total;
    return j;
}

bool toBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<qint64>() == 1;
    if (value.is_string())
        return value.get<std::string>() == "true";
    return false;
}

AppHttpClient::AppHttpClient(const QString &backendAddress, const QString &apiVersion, QObject *parent)
    : QObject(parent)
    , _backendAddress(backendAddress)
    , _baseAddress(backendAddress + QStringLiteral("/api/") + apiVersion)
{
}

AppHttpClient::~AppHttpClient()
{
    // A task awaiting a reply resumes only when the reply finishes, and the network
    // manager deletes its replies without finishing them: end them here, while the
    // client is whole, or those tasks would stay suspended for good.
    endRequests();
}

void AppHttpClient::endRequests()
{
    _requestsEnded = true;
    while (!_running.isEmpty()) {
        QNetworkReply *reply = *_running.constBegin();
        _running.remove(reply);
        reply->abort();
    }
}

void AppHttpClient::setAccessToken(const std::optional<QString> &token)
{
    _accessToken = token;
    if (token)
        _authorization = "Bearer " + token->toUtf8();
}

QList<QPair<QByteArray, QByteArray>> AppHttpClient::authHeaders() const
{
    return {{"Authorization", "Bearer " + _accessToken.value_or(QString()).toUtf8()}};
}

QList<QPair<QByteArray, QByteArray>> AppHttpClient::defaultHeaders() const
{
    QList<QPair<QByteArray, QByteArray>> h{{"content-type", "application/json"}, {"accept", "application/json"}};
    if (!_authorization.isEmpty())
        h.append({"Authorization", _authorization});
    return h;
}

QString AppHttpClient::prefixUrl(const QString &address) const
{
    if (address.contains(QLatin1String("://")))
        return address;
    if (!_backendAddress.isEmpty() && address.startsWith(_backendAddress))
        return address;
    if (address.startsWith(QLatin1String("api")))
        return address;
    QString rest = address.startsWith(QLatin1Char('/')) ? address.mid(1) : address;
    return _backendAddress + QLatin1Char('/') + rest;
}

static QString paramText(const Json &v)
{
    if (v.is_string())
        return toQt(v.get<std::string>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return toQt(v.dump());
}

QUrl AppHttpClient::resolve(const QString &path, const Json &params) const
{
    QString full;
    if (path.contains(QLatin1String("://")))
        full = path;
    else
        full = _baseAddress + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    QUrl url(full);
    if (params.is_object() && !params.empty()) {
        // Every key and value percent-encoded by hand: QUrlQuery leaves "+" as it is,
        // and servers read a bare "+" in a query as a space.
        QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
        for (auto it = params.begin(); it != params.end(); ++it) {
            // A key whose value is none is left out: the backend then applies no filter.
            if (it.value().is_null())
                continue;
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(toQt(it.key())) + '=' + QUrl::toPercentEncoding(paramText(it.value()));
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    return url;
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && port(a) == port(b);
}

QString redactedUri(const QUrl &url)
{
    QUrl copy(url);
    QUrlQuery q(copy);
    if (q.hasQueryItem(QStringLiteral("accessToken"))) {
        q.removeAllQueryItems(QStringLiteral("accessToken"));
        q.addQueryItem(QStringLiteral("accessToken"), QStringLiteral("***"));
        copy.setQuery(q);
    }
    return copy.toString();
}

void AppHttpClient::fail(BackendError error)
{
    // While the client goes away its receivers may be gone already, and the
    // failures are the client's own doing.
    if (!_requestsEnded)
        Q_EMIT requestFailed(error);
    throw error;
}

QCoro::Task<QByteArray> AppHttpClient::send(QByteArray verb, QString path, Json params, std::optional<Json> body,
                                            RequestOptions options, CancelTokenPtr cancelToken)
{
    const QUrl url = resolve(path, params);
    QNetworkRequest request(url);
    // Every redirect is looked at (see `redirected` below): Qt would carry the
    // Authorization header to whatever host the answer names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const auto &[k, v] : defaultHeaders())
        request.setRawHeader(k, v);
    for (const auto &[k, v] : options.headers)
        request.setRawHeader(k, v);

    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        // No usable backend address: fails like an unreachable host.
        BackendError e = BackendError::fromTransport(QNetworkReply::HostNotFoundError, false, 0, {},
                                                     redactedUri(url), false);
        fail(e);
    }
    // A task unwinding from the client's end may try again: nothing more is sent.
    if (_requestsEnded || (cancelToken && cancelToken->isCancelled())) {
        fail(BackendError::fromTransport(QNetworkReply::OperationCanceledError, false, 0, {}, redactedUri(url), true));
    }

    QByteArray payload;
    if (body)
        payload = dumpJson(*body);
    QNetworkReply *reply = body ? _nam.sendCustomRequest(request, verb, payload) : _nam.sendCustomRequest(request, verb);
    _running.insert(reply);
    if (cancelToken)
        cancelToken->attach(reply);

    // A peer that never answers, or never stops answering, must not hold the app:
    // the whole exchange has a time limit and the body a size limit.
    struct Limits
    {
        bool timedOut = false;
        bool tooLarge = false;
        bool redirectedAway = false;
        QByteArray body;
    };
    const auto limits = std::make_shared<Limits>();
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, limits] {
        limits->timedOut = true;
        reply->abort();
    });
    deadline->start(options.timeout.value_or(_requestTimeout));
    const qint64 maxBytes = _maxResponseBytes;
    // The body is taken in as it arrives, through a small buffer: left to itself the
    // network thread reads ahead far faster than any check (half a gigabyte from a
    // fast peer before the first progress report was handled).
    reply->setReadBufferSize(256 * 1024);
    auto overLimit = [reply, limits] {
        limits->tooLarge = true;
        // Aborted from the event loop, not from inside the network stack's signal.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // The bearer token goes to the backend's own origin only: a redirect within it
    // is followed, one to another origin (host, port or scheme) refuses the request.
    connect(reply, &QNetworkReply::redirected, reply, [reply, limits, url](const QUrl &to) {
        if (isSameOrigin(url, to)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        limits->redirectedAway = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limits, maxBytes, overLimit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!limits->tooLarge && length.isValid() && length.toLongLong() > maxBytes)
            overLimit();
    });
    connect(reply, &QIODevice::readyRead, reply, [reply, limits, maxBytes, overLimit] {
        if (limits->tooLarge)
            return;
        limits->body += reply->readAll();
        if (limits->body.size() > maxBytes)
            overLimit();
    });

    co_await reply;
    _running.remove(reply);
    deadline->stop();
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const auto netError = reply->error();
    const bool cancelled = _requestsEnded || (cancelToken && cancelToken->isCancelled());
    if (!cancelled && _reachable != (status > 0 && !limits->timedOut)) {
        _reachable = !_reachable;
        Q_EMIT reachableChanged(_reachable);
    }
    if (!limits->tooLarge && reply->isOpen())
        limits->body += reply->readAll();
    if (limits->body.size() > maxBytes)
        limits->tooLarge = true;
    if (!cancelled && limits->timedOut) {
        qCDebug(lcHttp) << verb << redactedUri(url) << "timed out";
        fail(BackendError::fromTransport(QNetworkReply::TimeoutError, false, 0, {}, redactedUri(url), false));
    }
    if (!cancelled && limits->redirectedAway) {
        qCDebug(lcHttp) << verb << redactedUri(url) << "redirected to another origin; not followed";
        fail(BackendError::fromTransport(QNetworkReply::InsecureRedirectError, true, status, {}, redactedUri(url), false));
    }
    if (!cancelled && limits->tooLarge) {
        qCDebug(lcHttp) << verb << redactedUri(url) << "answer larger than" << maxBytes << "bytes";
        fail(BackendError::fromTransport(QNetworkReply::UnknownContentError, false, 0, {}, redactedUri(url), false));
    }
    const QByteArray data = std::move(limits->body);
    const bool hasResponse = status > 0;
    if (netError == QNetworkReply::NoError && status >= 200 && status < 300)
        co_return data;
    qCDebug(lcHttp) << verb << redactedUri(url) << "failed:" << status << netError;
    fail(BackendError::fromTransport(netError, hasResponse, status, data, redactedUri(url), cancelled));
}

Json AppHttpClient::decode(const QByteArray &data, const QUrl &url)
{
    if (data.trimmed().isEmpty())
        return nullptr;
    try {
        return parseJson(data);
    } catch (const std::exception &e) {
        // A body that cannot be read is a failed request like any other, even
        // under a success status: the generic message, and requestFailed emitted.
        qCDebug(lcHttp) << redactedUri(url) << "answer is not JSON:" << e.what();
        fail(BackendError::fromTransport(QNetworkReply::UnknownContentError, false, 0, {}, redactedUri(url), false));
    }
}

QCoro::Task<Json> AppHttpClient::get(QString path, Json params, RequestOptions options, CancelTokenPtr cancelToken)
{
    const QByteArray data = co_await send("GET", path, params, std::nullopt, options, cancelToken);
    co_return decode(data, resolve(path, params));
}

QCoro::Task<QString> AppHttpClient::getText(QString path, Json params, RequestOptions options,
                                            CancelTokenPtr cancelToken)
{
    options.plainText = true;
    const QByteArray data = co_await send("GET", path, params, std::nullopt, options, cancelToken);
    co_return QString::fromUtf8(data);
}

QCoro::Task<QByteArray> AppHttpClient::getBytes(QString path, Json params, RequestOptions options,
                                                CancelTokenPtr cancelToken)
{
    options.plainText = true;
    co_return co_await send("GET", path, params, std::nullopt, options, cancelToken);
}

QCoro::Task<Json> AppHttpClient::post(QString path, Json payload)
{
    if (payload.is_null())
        payload = Json::object();
    const QByteArray data = co_await send("POST", path, Json::object(), payload, {}, {});
    co_return decode(data, resolve(path));
}

QCoro::Task<Json> AppHttpClient::put(QString path, Json payload)
{
    Json body = payload.is_object() ? payload : Json::object();
    body["_method"] = "PUT";
    const QByteArray data = co_await send("POST", path, Json::object(), body, {}, {});
    co_return decode(data, resolve(path));
}

QCoro::Task<Json> AppHttpClient::delete_(QString path, Json payload)
{
    Json body = payload.is_object() ? payload : Json::object();
    body["_method"] = "DELETE";
    const QByteArray data = co_await send("DELETE", path, Json::object(), body, {}, {});
    co_return decode(data, resolve(path));
}
