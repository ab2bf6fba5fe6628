#pragma once
// The one set of readers of members of JSON objects (backend answers, stored
// files). For every reader an absent member or a null gives none; the name says
// what it does with a value of another type:
//  - ...OrThrow: throws std::runtime_error naming the key;
//  - ...Converting: converts it (see each);
//  - ...OrNone: treats the value as absent.
// Records take defaults with value_or().
#include "core/json.h"

#include <QDateTime>
#include <optional>
#include <stdexcept>

namespace jsonfield {
std::runtime_error typeError(const char *key);

std::optional<QString> textOrThrow(const Json &j, const char *key);
std::optional<qint64> intOrThrow(const Json &j, const char *key);
std::optional<bool> boolOrThrow(const Json &j, const char *key);
/// Present and of its type, else throws.
QString requiredText(const Json &j, const char *key);
qint64 requiredInt(const Json &j, const char *key);

/// Any other value becomes its JSON text (some backends send ids as usernames).
std::optional<QString> textConverting(const Json &j, const char *key);
/// Floating numbers are truncated and integer texts (spaces around allowed)
/// parsed; anything else throws.
std::optional<qint64> intConverting(const Json &j, const char *key);

std::optional<QString> textOrNone(const Json &j, const char *key);
/// As intConverting, with anything it cannot convert treated as absent.
std::optional<qint64> intConvertingOrNone(const Json &j, const char *key);

/// Writers: none becomes null.
Json textOrNull(const std::optional<QString> &v);
Json intOrNull(const std::optional<qint64> &v);
} // namespace jsonfield

/// ISO-8601 date-times of the records (throws on a malformed text); fractions
/// finer than milliseconds are accepted.
QDateTime parseIsoDateTime(const QString &text);
/// UTC with milliseconds, as the records store them.
QString toIsoDateTime(const QDateTime &dt);
