/*
 * Converts between QDate, which stands for a day in no particular calendar, and the Jalali year,
 * month and day, and supplies the names, digits and limits a picker needs. Conversions go through
 * the one QCalendar from calendar(), so callers can compare and add days on plain QDate values and
 * ask for Jalali parts when they need them.
 */
#include "sharing/jalali_calendar.h"

#include "core/text_helpers.h"

#include <QDateTime>
#include <QStringList>

namespace jalali {

QCalendar calendar()
{
    static const QCalendar cal(QCalendar::System::Jalali);
    return cal;
}

QDate fromJalali(int year, int month, int day)
{
    return QDate(year, month, day, calendar());
}

QString persianDigits(const QString &text)
{
    return toPersianDigits(toEnglishDigits(text));
}

QString persianNumber(int n)
{
    return persianDigits(QString::number(n));
}

QString monthName(int month)
{
    static const QStringList names{
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"), QStringLiteral("تیر"),
        QStringLiteral("مرداد"),   QStringLiteral("شهریور"),   QStringLiteral("مهر"),   QStringLiteral("آبان"),
        QStringLiteral("آذر"),     QStringLiteral("دی"),       QStringLiteral("بهمن"),  QStringLiteral("اسفند")};
    return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

// Needs a valid date: an invalid one has weekday 0 and would land in column 1. Saturday gives 7 %
// 7 = 0 and Friday 6.
int weekColumn(const QDate &date)
{
    // ISO weekdays run Monday 1 .. Sunday 7; the Jalali week starts on Saturday (6).
    return (date.dayOfWeek() + 1) % 7;
}

QString weekdayName(int column)
{
    static const QStringList names{QStringLiteral("شنبه"),     QStringLiteral("یکشنبه"),
                                   QStringLiteral("دوشنبه"),   QStringLiteral("سه‌شنبه"),
                                   QStringLiteral("چهارشنبه"), QStringLiteral("پنجشنبه"),
                                   QStringLiteral("جمعه")};
    return column >= 0 && column < 7 ? names.at(column) : QString();
}

QString weekdayInitial(int column)
{
    static const QStringList names{QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"), QStringLiteral("س"),
                                   QStringLiteral("چ"), QStringLiteral("پ"), QStringLiteral("ج")};
    return column >= 0 && column < 7 ? names.at(column) : QString();
}

bool isHoliday(const QDate &date)
{
    return date.isValid() && date.dayOfWeek() == Qt::Friday;
}

QDate firstSelectableDate()
{
    return fromJalali(1385, 8, 1);
}

// The limit is the first day of its month, so 1450/9 can be shown but has a single selectable day.
QDate lastSelectableDate()
{
    return fromJalali(1450, 9, 1);
}

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    const QCalendar::YearMonthDay p = calendar().partsFromDate(date);
    return QStringLiteral("%1/%2/%3")
        .arg(p.year)
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'));
}

QString localMidnightIso(const QDate &date)
{
    if (!date.isValid())
        return {};
    // The result is a Gregorian date: 1403/12/30 gives 2025-03-20. toOffsetFromUtc keeps the same
    // moment and fixes its offset; where that offset is zero, Qt writes "Z" in place of "+00:00".
    const QDateTime start = date.startOfDay(Qt::LocalTime);
    // A local time prints without its offset; the backend reads offset-less text
    // as UTC, so the offset in force at that moment is written out.
    return start.toOffsetFromUtc(start.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace jalali
