#pragma once
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

/// The signed-in user as the backend sends it and the stored record holds it.
struct User
{
    std::optional<qint64> id;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> gender;
    std::optional<QString> email;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> language;
    std::optional<QString> country;
    std::optional<QString> timezone;
    std::optional<QString> avatar;
    std::optional<qint64> availableSpace;
    std::optional<QDateTime> emailVerifiedAt;
    std::optional<QString> displayName;
    std::optional<QString> accessToken;
    std::optional<QString> fcmToken;

    /// Throws std::runtime_error when `created_at` or `updated_at` is missing or malformed.
    static User fromJson(const Json &j);
    /// Every key present; absent values as null.
    [[nodiscard]] Json toJson() const;
    static User fromRawJson(const QByteArray &text);
    [[nodiscard]] QByteArray toRawJson() const;
};
