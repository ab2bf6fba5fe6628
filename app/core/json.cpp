/*
 * Turns JSON text into values and back, and carries values across to QVariant and from it. Text
 * comes in through a bracket count that runs ahead of the parser, so nesting past the limit is
 * refused before any value is built. On the way out, the escaping writer takes the plain dump and
 * rewrites a few characters in its bytes. The two QVariant converters walk lists and maps
 * recursively, and a round trip through them can change number types and member order.
 */
#include "core/json.h"

#include <cmath>

#include <QVariantList>
#include <QVariantMap>

// Depth of the brackets outside strings. Exact for every text the parser accepts;
// for other texts the parser fails anyway.
static void checkDepth(const QByteArray &text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and brackets after it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, the text "[[[" throws at the third bracket, where i is 2 and the
            // reported position is 3.
            if (++depth > maxDepth)
                throw Json::parse_error::create(
                    101, static_cast<std::size_t>(i + 1),
                    "JSON nested deeper than " + std::to_string(maxDepth) + " levels", nullptr);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

Json parseJson(const QByteArray &text, int maxDepth)
{
    checkDepth(text, maxDepth);
    return Json::parse(text.constData(), text.constData() + text.size());
}

QByteArray dumpJson(const Json &j)
{
    // With no arguments, dump() writes compact text and throws type_error when a string holds
    // invalid UTF-8.
    return QByteArray::fromStdString(j.dump());
}

QByteArray dumpJsonEscapingControls(const Json &j)
{
    // The dump is valid UTF-8 whose only bytes above 0x7E sit inside strings, so
    // the characters are found by their encodings (C0 controls come escaped already).
    const QByteArray text = dumpJson(j);
    QByteArray out;
    out.reserve(text.size());
    const auto escape = [&out](char32_t c) {
        // Every character passed here is below U+10000, so four hex digits are enough: 0x7F is
        // padded to 007f.
        out += "\\u" + QByteArray::number(uint(c), 16).rightJustified(4, '0');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text.at(i));
        if (b == 0x7F) {
            escape(0x7F);
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text.at(i + 1)) <= 0x9F) {
            // After the lead byte 0xC2 the second byte equals the code point: C2 9B is U+009B. The
            // increment consumes that byte, so it is not copied as well.
            escape(static_cast<unsigned char>(text.at(++i)));
        } else if (b == 0xE2 && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text.at(i + 1));
            const auto b2 = static_cast<unsigned char>(text.at(i + 2));
            // Joins the payload bits of a three-byte sequence: E2 80 A8 gives 0x2000 + 0 + 0x28 =
            // 0x2028.
            const char32_t c = (char32_t(b & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F);
            if (c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
                escape(c);
                i += 2;
            } else {
                // Only the lead byte is copied; the next two rounds copy the continuation bytes,
                // which match none of the tests above.
                out += char(b);
            }
        } else {
            out += char(b);
        }
    }
    return out;
}

QVariant jsonToVariant(const Json &j)
{
    switch (j.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return j.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(j.get<qint64>());
    case Json::value_t::number_unsigned:
        // Kept apart from the signed case, since values above the qint64 maximum fit only here.
        return QVariant::fromValue<quint64>(j.get<quint64>());
    case Json::value_t::number_float:
        return j.get<double>();
    case Json::value_t::string:
        return toQt(j.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const auto &e : j)
            list.append(jsonToVariant(e));
        return list;
    }
    case Json::value_t::object: {
        // QVariantMap sorts keys; callers that need order use Json directly.
        QVariantMap map;
        for (auto it = j.begin(); it != j.end(); ++it)
            map.insert(toQt(it.key()), jsonToVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        return {};
    }
    return {};
}

Json variantToJson(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return nullptr;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        // Script numbers are all doubles: a whole one within the exact range is
        // the integer it stands for (ids, sizes), as the readers expect.
        const double d = v.toDouble();
        // The bound is 2^53. So 42.0 becomes 42, while 1.5, infinities and NaN stay doubles; the
        // range check also keeps the cast defined.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            return static_cast<long long>(d);
        return d;
    }
    case QMetaType::QString:
        return toStd(v.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json arr = Json::array();
        for (const auto &e : v.toList())
            arr.push_back(variantToJson(e));
        return arr;
    }
    case QMetaType::QVariantMap: {
        Json obj = Json::object();
        const auto map = v.toMap();
        // The map iterates in key order, so the object's members are written sorted.
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[toStd(it.key())] = variantToJson(it.value());
        return obj;
    }
    default:
        // A type that has no conversion to text ends up as an empty string, not null.
        return toStd(v.toString());
    }
}
