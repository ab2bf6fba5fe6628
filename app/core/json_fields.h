#pragma once
// Readers of members of backend JSON objects shared by the records: absent or
// null gives none; a value of another type throws std::runtime_error naming the key.
#include "core/json.h"

#include <optional>
#include <stdexcept>

namespace jsonfield {
std::runtime_error typeError(const char *key);
std::optional<QString> optText(const Json &j, const char *key);
std::optional<qint64> optInt(const Json &j, const char *key);
std::optional<bool> optBool(const Json &j, const char *key);
QString reqText(const Json &j, const char *key);
qint64 reqInt(const Json &j, const char *key);
Json textOrNull(const std::optional<QString> &v);
Json intOrNull(const std::optional<qint64> &v);
} // namespace jsonfield
