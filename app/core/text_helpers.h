#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

/// Persian and Arabic-Indic digits to Latin ones; everything else unchanged.
QString toEnglishDigits(const QString &text);
/// Latin digits to Persian ones (۰ to ۹).
QString toPersianDigits(const QString &text);
/// A usual e-mail address (local part, "@", a domain with a dot).
bool isValidEmail(const QString &text);
/// An Iranian mobile number as 09XXXXXXXXX, or none.
std::optional<QString> normalizeMobile(const std::optional<QString> &text);
bool isMobile(const QString &text);
/// 11 characters grouped 4-3-4; any other length unchanged.
QString formatMobile(const QString &text);
QString capitalize(const QString &text);

/// Wraps text in a first-strong isolate (U+2068 ... U+2069), so a number, name,
/// address or path placed inside a Persian sentence keeps its own order.
QString isolate(const QString &text);
/// Removes the embedding, override and isolate controls (U+202A-U+202E,
/// U+2066-U+2069): a name like "evil\u202Egpj.exe" must not show as "evilexe.jpg".
QString stripBidiControls(const QString &text);
/// A name that came from outside as one line of plain text: the direction controls
/// removed, line breaks and other control characters turned into spaces (a row
/// or a title has one line). Also the editable start of a rename.
QString plainName(const QString &text);
/// A name that came from outside, ready to be shown: `plainName`, then isolated.
QString displayName(const QString &text);

/// Human size text of a byte count ("1.50 کیلوبایت").
QString sizeText(qint64 bytes);
/// Same, from any text holding a decimal integer; throws std::invalid_argument otherwise.
QString sizeText(const QString &bytes);

/// The wide layout starts at 900 logical pixels.
bool isWideLayout(double width);

using Replacements = QList<QPair<QString, QString>>;
/// Replaces ":name" for each entry in order; names are patterns, unescaped and unbounded.
QString replacePlaceHolders(const QString &text, const Replacements &replacements);
