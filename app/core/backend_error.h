#pragma once
#include "core/json.h"

#include <QString>
#include <QNetworkReply>
#include <exception>
#include <optional>
#include <string>

/// The one error type of backend calls. Thrown from request tasks; carries a
/// user-facing message that is never empty.
class BackendError : public std::exception
{
public:
    /// Field name -> its first message, in the body's order.
    Json errors = Json::object();
    QString message;
    int status = 500;
    bool isCancel = false;
    bool noInternet = false;
    std::optional<QString> uri;

    BackendError() = default;
    /// An error made by the app itself ("File download failed"): status 500, no uri.
    explicit BackendError(const QString &explicitMessage);

    /// Builds the error from a failed transport exchange.
    /// `body` is the raw response body (empty when there was no response).
    static BackendError fromTransport(QNetworkReply::NetworkError error, bool hasResponse, int httpStatus,
                                      const QByteArray &body, const QString &requestUri, bool cancelled,
                                      const std::optional<QString> &explicitMessage = std::nullopt);

    [[nodiscard]] Json toJson() const;
    /// JSON text of the error (what printing it shows).
    [[nodiscard]] QString toString() const;
    const char *what() const noexcept override;

    static const QString noInternetMessage;
    static const QString unknownMessage;

private:
    void fillDefaults();
    mutable std::string _what;
};
