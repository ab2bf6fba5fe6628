#include "core/json_fields.h"

namespace jsonfield {

std::runtime_error typeError(const char *key)
{
    return std::runtime_error(std::string("member \"") + key + "\" has a wrong type");
}

static std::runtime_error missing(const char *key)
{
    return std::runtime_error(std::string("member \"") + key + "\" is missing");
}

static const Json *find(const Json &j, const char *key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> optText(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw typeError(key);
    return toQt(v->get<std::string>());
}

std::optional<qint64> optInt(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        throw typeError(key);
    return v->get<qint64>();
}

std::optional<bool> optBool(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw typeError(key);
    return v->get<bool>();
}

QString reqText(const Json &j, const char *key)
{
    if (!find(j, key))
        throw missing(key);
    return *optText(j, key);
}

qint64 reqInt(const Json &j, const char *key)
{
    if (!find(j, key))
        throw missing(key);
    return *optInt(j, key);
}

Json textOrNull(const std::optional<QString> &v)
{
    return v ? Json(v->toStdString()) : Json(nullptr);
}

Json intOrNull(const std::optional<qint64> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

} // namespace jsonfield
