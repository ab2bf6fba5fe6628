#pragma once
// The one JSON type of the app: keeps member order and exact 64-bit integers.
#include <nlohmann/json.hpp>
#include <QString>
#include <QByteArray>
#include <QVariant>

using Json = nlohmann::ordered_json;

inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString toQt(const std::string &s) { return QString::fromStdString(s); }

// Deepest nesting accepted from outside or stored text. Copying, printing and
// converting a JSON value recurse once per level, so a document nested thousands
// deep would overflow the stack long after it parsed.
inline constexpr int maxJsonDepth = 128;
// The one parse of outside or stored JSON text. Throws nlohmann::json::parse_error
// on malformed input and on nesting deeper than maxDepth.
Json parseJson(const QByteArray &text, int maxDepth = maxJsonDepth);
QByteArray dumpJson(const Json &j);
/// The same text with every control character that JSON leaves raw escaped as
/// \uXXXX (DEL, the C1 controls such as U+009B, which terminals read as CSI, the
/// line and paragraph separators, and the direction embeddings, overrides and
/// isolates): text to print where a terminal or a person reads it.
QByteArray dumpJsonEscapingControls(const Json &j);

// Conversions at the QML boundary only.
QVariant jsonToVariant(const Json &j);
Json variantToJson(const QVariant &v);
