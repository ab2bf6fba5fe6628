/*
 * Reads single members out of a JSON object with a chosen strictness, and writes optional values
 * and date-times back. The readers get their member through find(), which treats null like an
 * absent member. The "OrThrow" readers accept only the exact type, the "Converting" ones also take
 * other types that can be read as the wanted one, and the "OrNone" ones give none instead of
 * throwing. The required ones also throw when the member is absent.
 */
#include "core/json_fields.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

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
    // On a value that is not an object, find() gives end(), so every member of it reads as absent.
    // The returned pointer refers into `j` and is good only as long as `j` is.
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> textOrThrow(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw typeError(key);
    return toQt(v->get<std::string>());
}

std::optional<qint64> intOrThrow(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    // Stricter than intConverting(): 5.0 and "5" throw here but give 5 there.
    if (!v->is_number_integer())
        throw typeError(key);
    return v->get<qint64>();
}

std::optional<bool> boolOrThrow(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw typeError(key);
    return v->get<bool>();
}

QString requiredText(const Json &j, const char *key)
{
    if (!find(j, key))
        throw missing(key);
    // The check above rules out none, so the dereference holds; a wrong type still throws inside
    // textOrThrow().
    return *textOrThrow(j, key);
}

qint64 requiredInt(const Json &j, const char *key)
{
    if (!find(j, key))
        throw missing(key);
    return *intOrThrow(j, key);
}

std::optional<QString> textConverting(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    // Strings are taken directly because dump() would add quotes and escapes. Other values become
    // their JSON text: 12 gives "12" and true gives "true".
    if (v->is_string())
        return toQt(v->get<std::string>());
    return toQt(v->dump());
}

/// The integer reading of a value, or none when it has none.
static std::optional<qint64> asInt(const Json &v)
{
    // Must come before the is_number_integer() test, which is true for unsigned values as well and
    // would let a number above the qint64 maximum turn negative.
    if (v.is_number_unsigned()) {
        const quint64 u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        // Only what a qint64 holds: casting anything else is undefined.
        const double d = v.get<double>();
        // The lower bound, -2^63, is itself a qint64; the upper, 2^63, is one past the largest,
        // hence >=. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (v.is_string()) {
        bool ok = false;
        // " 42 " gives 42; "4.5" and "42px" have no integer reading.
        const qint64 n = toQt(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<qint64> intConverting(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v)
        return std::nullopt;
    if (const std::optional<qint64> n = asInt(*v))
        return n;
    throw typeError(key);
}

std::optional<QString> textOrNone(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return toQt(v->get<std::string>());
}

std::optional<qint64> intConvertingOrNone(const Json &j, const char *key)
{
    const Json *v = find(j, key);
    return v ? asInt(*v) : std::nullopt;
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

QDateTime parseIsoDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        // Microsecond fractions (".000000Z") are common in backend answers.
        QString t = text;
        // Matches a fraction of four or more digits and keeps the first three, without rounding:
        // ".123456Z" becomes ".123Z".
        static const QRegularExpression frac(QStringLiteral("\\.(\\d{3})\\d+"));
        t.replace(frac, QStringLiteral(".\\1"));
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        throw std::runtime_error("not an ISO-8601 date-time: " + text.toStdString());
    return dt;
}

QString toIsoDateTime(const QDateTime &dt)
{
    // The offset is folded into the time, so 12:00 at +02:00 is written as 10:00:00.000Z.
    return dt.toUTC().toString(Qt::ISODateWithMs);
}
