/*
 * Cleans, checks and formats text for display and input: digits, mobile numbers, byte sizes,
 * e-mail addresses, names from outside and placeholders. The functions return new strings and
 * leave their input alone. The only state kept between calls is compiled patterns, with the
 * placeholder ones held per thread.
 */
#include "core/text_helpers.h"

#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

QString toEnglishDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The digits of each block are contiguous, so the distance from its zero is the value:
        // U+06F5 is 5 past U+06F0 and becomes "5".
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

std::optional<QString> normalizeMobile(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString s = toEnglishDigits(*text).trimmed();
    static const QRegularExpression strip(QStringLiteral("[\\s\\-()]"));
    s.remove(strip);
    // Whatever prefix was typed, only the ten digits from the 9 on are captured: "+98 912-345
    // 6789" is stripped to "+989123456789", captures "9123456789" and returns "09123456789".
    static const QRegularExpression mobile(QStringLiteral("^(?:\\+98|0098|98|0)?(9\\d{9})$"));
    const auto m = mobile.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    return QStringLiteral("0") + m.captured(1);
}

bool isMobile(const QString &text)
{
    return normalizeMobile(text).has_value();
}

QString formatMobile(const QString &text)
{
    if (text.size() != 11)
        return text;
    return text.left(4) + QLatin1Char(' ') + text.mid(4, 3) + QLatin1Char(' ') + text.mid(7);
}

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString sizeText(qint64 n)
{
    if (n < 1024)
        return QString::number(n) + QStringLiteral(" B");
    struct Unit { int shift; const char16_t *name; };
    static const Unit units[] = {
        {10, u" کیلوبایت"}, {20, u" مگابایت"}, {30, u" گیگابایت"}, {40, u" TB"}, {50, u" PB"}};
    const Unit *u = &units[4];
    for (const auto &cand : units) {
        // Picks the first unit whose next larger unit is not reached: 1536 is below 2^20, so it is
        // shown in units of 2^10 as 1.50. The last unit is left out of the test and stays the
        // default for everything larger.
        if (cand.shift < 50 && n < (qint64(1) << (cand.shift + 10))) {
            u = &cand;
            break;
        }
    }
    const qint64 unit = qint64(1) << u->shift;
    const double value = double(n) / double(unit);
    // A whole number of units shows without decimals (2048 -> "2"); anything else
    // keeps two, so 1.5 MiB reads 1.50 and not a rounded 2.
    const bool whole = n % unit == 0;
    return QString::number(value, 'f', whole ? 0 : 2) + QString::fromUtf16(u->name);
}

QString sizeText(const QString &bytes)
{
    bool ok = false;
    const qint64 n = bytes.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("Can not parse the size parameter: not a decimal integer: '"
                                    + bytes.toStdString() + "'");
    return sizeText(n);
}

bool isWideLayout(double width)
{
    return width >= 900.0;
}

QString replacePlaceHolders(const QString &text, const Replacements &replacements)
{
    // The names are the code's own few: each pattern is compiled once per thread, not
    // on every text (a notification per queued transfer made this the queue's cost).
    thread_local QHash<QString, QRegularExpression> compiled;
    QString result = text;
    for (const auto &[name, value] : replacements) {
        auto found = compiled.constFind(name);
        if (found == compiled.cend()) {
            // Bounds the memory should names ever vary; the cleared patterns are compiled again
            // when next needed.
            if (compiled.size() > 256)
                compiled.clear();
            found = compiled.insert(name, QRegularExpression(QStringLiteral(":") + name));
        }
        const QRegularExpression &re = *found;
        if (!re.isValid())
            continue;
        // Built by hand: QString::replace would read "\1" in the value as a back-reference.
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(result);
        while (it.hasNext()) {
            const auto m = it.next();
            // A name is a pattern, so it may match an empty stretch; inserting the value there
            // would scatter it through the text.
            if (m.capturedLength() == 0)
                continue;
            out += QStringView(result).mid(last, m.capturedStart() - last);
            out += value;
            last = m.capturedEnd();
        }
        out += QStringView(result).mid(last);
        // The next name searches this result, inserted values included, so order matters: with
        // "name" before "names", ":names" is already replaced up to its "s".
        result = out;
    }
    return result;
}

QString isolate(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

QString stripBidiControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        out.append(c);
    }
    return out;
}

QString plainName(const QString &text)
{
    QString out = stripBidiControls(text);
    for (QChar &c : out) {
        const auto category = c.category();
        // Replaced one for one, so "\r\n" becomes two spaces. Format characters are another
        // category and stay, among them the zero-width non-joiner that Persian spelling needs.
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return out;
}

QString displayName(const QString &text)
{
    // Controls are removed before wrapping: a U+2069 inside the name would otherwise close the
    // isolate early.
    return isolate(plainName(text));
}

bool isValidEmail(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
    return re.match(text.trimmed()).hasMatch();
}

QString toPersianDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x06F0 + (c.unicode() - u'0'));
    }
    return out;
}
