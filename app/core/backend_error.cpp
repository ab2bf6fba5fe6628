/*
 * Turns a failed HTTP exchange, or a message from the app itself, into a BackendError that has
 * text to show. fromTransport reads the body, sets the flags, then picks the message; fillDefaults
 * comes last because its fallback text depends on noInternet. toString and what both print the
 * object built by toJson, so they show the same fields.
 */
#include "core/backend_error.h"

#include "core/json_fields.h"

const QString BackendError::noInternetMessage =
    QStringLiteral("اتصال اینترنت یافت نشد لطفا وضعیت اینترنت را بررسی کنید !");
const QString BackendError::unknownMessage = QStringLiteral("خطای ناشناخته در شبکه رخ داده است");

BackendError::BackendError(const QString &explicitMessage)
    : message(explicitMessage)
{
    fillDefaults();
}

void BackendError::fillDefaults()
{
    if (message.isEmpty())
        message = noInternet ? noInternetMessage : unknownMessage;
}

// HostNotFoundError (3) and TimeoutError (4) count, UnknownContentError (299) does not: a request
// that ran out of time gets the no-internet text, an oversized answer the unknown one.
static bool isSocketLevel(QNetworkReply::NetworkError e)
{
    // Qt groups connection-level failures below 100; cancellation is handled apart.
    return e != QNetworkReply::NoError && e != QNetworkReply::OperationCanceledError
           && static_cast<int>(e) < 100;
}

BackendError BackendError::fromTransport(QNetworkReply::NetworkError error, bool hasResponse, int httpStatus,
                                         const QByteArray &body, const QString &requestUri, bool cancelled,
                                         const std::optional<QString> &explicitMessage)
{
    BackendError e;
    // A body that is not a JSON object (an HTML page from a proxy) counts as empty,
    // so the generic message still reaches the user.
    Json parsed = Json::object();
    if (!body.trimmed().isEmpty()) {
        try {
            Json j = parseJson(body);
            if (j.is_object())
                parsed = std::move(j);
        } catch (const std::exception &) {
        }
    }
    e.isCancel = cancelled || error == QNetworkReply::OperationCanceledError;
    e.noInternet = !e.isCancel && !hasResponse && isSocketLevel(error);
    e.uri = requestUri;

    if (auto it = parsed.find("errors"); it != parsed.end() && it->is_object()) {
        for (auto f = it->begin(); f != it->end(); ++f) {
            const Json &v = f.value();
            if (v.is_array()) {
                // An empty list adds no entry, and a first element that is not text is dumped:
                // [12, "x"] is stored as "12". Values therefore always are strings, which the
                // get<std::string>() below relies on.
                if (!v.empty())
                    e.errors[f.key()] = v.front().is_string() ? v.front() : Json(v.front().dump());
            } else if (v.is_string()) {
                e.errors[f.key()] = v;
            } else if (!v.is_null()) {
                e.errors[f.key()] = v.dump();
            }
        }
    }
    // The first field error wins over the body's own message:
    // {"message":"Invalid","errors":{"email":["Taken"]}} gives "Taken".
    if (explicitMessage && !explicitMessage->isEmpty())
        e.message = *explicitMessage;
    else if (!e.errors.empty())
        e.message = toQt(e.errors.begin().value().get<std::string>());
    else
        e.message = jsonfield::textOrNone(parsed, "message").value_or(QString());
    e.fillDefaults();
    e.status = hasResponse && httpStatus > 0 ? httpStatus : 500;
    return e;
}

Json BackendError::toJson() const
{
    Json j = Json::object();
    j["errors"] = errors;
    j["message"] = toStd(message);
    j["status"] = status;
    j["isCancel"] = isCancel;
    j["noInternet"] = noInternet;
    j["uri"] = uri ? Json(toStd(*uri)) : Json(nullptr);
    return j;
}

QString BackendError::toString() const
{
    return toQt(toJson().dump());
}

const char *BackendError::what() const noexcept
{
    // Dumping can throw, for instance on invalid UTF-8, and an exception leaving a noexcept
    // function would end the program. The text lives in _what so that the returned pointer
    // outlasts this call.
    try {
        _what = toJson().dump();
    } catch (...) {
        _what = "BackendError";
    }
    return _what.c_str();
}
