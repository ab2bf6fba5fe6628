#include "preview/pdf_pages.h"

#include "core/text_helpers.h"

#include <QRegularExpression>
#include <algorithm>

namespace pdf_pages {

int goToPageTarget(const QString &text, int pageCount)
{
    if (pageCount <= 0)
        return -1;
    // Persian and Arabic-Indic digits count as digits; signs and spaces around
    // the number are read as a whole-number parser reads them.
    const QString normal = toEnglishDigits(text).trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(normal).hasMatch())
        return -1;
    bool ok = false;
    const qlonglong n = normal.toLongLong(&ok);
    if (!ok) // beyond 64 bits: only the sign matters
        return normal.startsWith(QLatin1Char('-')) ? 0 : pageCount - 1;
    return static_cast<int>(std::clamp<qlonglong>(n, 1, pageCount)) - 1;
}

} // namespace pdf_pages
