#pragma once
// The Persian (Jalali) calendar as the date picker shows it: month and weekday
// names, Persian digits, the picker's range and the date-time a picked day sends.
#include <QCalendar>
#include <QDate>
#include <QString>

namespace jalali {

/// The Jalali calendar of this Qt build.
QCalendar calendar();
/// A date given by its Jalali year, month (1..12) and day; invalid when out of range.
QDate fromJalali(int year, int month, int day);
/// Latin, Arabic-Indic and Persian digits all written as Persian digits.
QString persianDigits(const QString &text);
QString persianNumber(int n);
/// "فروردین" .. "اسفند"; empty outside 1..12.
QString monthName(int month);
/// Column of the Jalali week, Saturday first: 0 (Saturday) .. 6 (Friday).
int weekColumn(const QDate &date);
/// Full weekday name for a column (0 = "شنبه" .. 6 = "جمعه").
QString weekdayName(int column);
/// One-letter header of a column ("ش" .. "ج").
QString weekdayInitial(int column);
/// Friday, the weekly holiday.
bool isHoliday(const QDate &date);

/// First and last selectable days: 1385/8/1 and 1450/9/1.
QDate firstSelectableDate();
QDate lastSelectableDate();

/// "1403/05/09": year, then month and day on two digits, in Latin digits.
QString dateText(const QDate &date);
/// The start of the day in local time, as ISO-8601 text with the local offset
/// ("2025-03-20T00:00:00.000+03:30"). Where a clock change skips midnight the day
/// starts at its first existing moment, still on that day.
QString localMidnightIso(const QDate &date);

} // namespace jalali
