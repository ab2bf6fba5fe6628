/*
 * Presents one Jalali month as a fixed grid of day cells, including the neighbouring months' days
 * that fill it. The cells are not stored: data() derives each from _year, _month, _today and
 * _selected, so a change to one of these must be announced. showMonth resets the model for a new
 * month, while select and setToday refresh the highlights. The movement methods clamp their target
 * and end in select, which shows the day's month before storing the day.
 */
#include "sharing/jalali_month_model.h"

#include "sharing/jalali_calendar.h"

#include <algorithm>

JalaliMonthModel::JalaliMonthModel(QObject *parent)
    : QAbstractListModel(parent)
    , _today(QDate::currentDate())
{
    // Today may lie outside the selectable range, so the month shown first is taken from the
    // clamped day; nothing is selected yet.
    const QDate start = _clamp(_today);
    const QCalendar::YearMonthDay p = jalali::calendar().partsFromDate(start);
    _year = p.year;
    _month = p.month;
}

int JalaliMonthModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cellCount;
}

QDate JalaliMonthModel::_firstCell() const
{
    const QDate first = jalali::fromJalali(_year, _month, 1);
    // Steps back to the Saturday on or before day 1. 1403/5/1 is a Monday, column 2, so the grid
    // starts two days earlier, at 1403/4/30.
    return first.addDays(-jalali::weekColumn(first));
}

QDate JalaliMonthModel::dateAt(int cell) const
{
    if (cell < 0 || cell >= cellCount)
        return {};
    return _firstCell().addDays(cell);
}

int JalaliMonthModel::cellOf(const QDate &date) const
{
    const qint64 cell = _firstCell().daysTo(date);
    if (cell < 0 || cell >= cellCount)
        return -1;
    const QCalendar::YearMonthDay p = jalali::calendar().partsFromDate(date);
    // A neighbouring month's day can be in the grid and still gives -1; it has a cell number only
    // in its own month.
    return p.year == _year && p.month == _month ? int(cell) : -1;
}

QVariant JalaliMonthModel::data(const QModelIndex &index, int role) const
{
    const QDate date = dateAt(index.row());
    if (!date.isValid())
        return {};
    const QCalendar::YearMonthDay p = jalali::calendar().partsFromDate(date);
    switch (role) {
    case DateRole: return date;
    case DayRole: return p.day;
    case DayTextRole: return jalali::persianNumber(p.day);
    case InMonthRole: return p.year == _year && p.month == _month;
    case IsTodayRole: return date == _today;
    case IsSelectedRole: return date == _selected;
    case IsHolidayRole: return jalali::isHoliday(date);
    case SelectableRole: return date >= jalali::firstSelectableDate() && date <= jalali::lastSelectableDate();
    case AccessibleNameRole: return _longText(date);
    default: return {};
    }
}

QHash<int, QByteArray> JalaliMonthModel::roleNames() const
{
    return {{DateRole, "date"},
            {DayRole, "day"},
            {DayTextRole, "dayText"},
            {InMonthRole, "inMonth"},
            {IsTodayRole, "isToday"},
            {IsSelectedRole, "isSelected"},
            {IsHolidayRole, "isHoliday"},
            {SelectableRole, "selectable"},
            {AccessibleNameRole, "accessibleName"}};
}

QString JalaliMonthModel::title() const
{
    return jalali::monthName(_month) + QLatin1Char(' ') + jalali::persianNumber(_year);
}

bool JalaliMonthModel::canGoPrevious() const
{
    // Enough as a test because the lower limit is itself the first of a month: in 1385/8 both
    // sides are equal and there is no way back.
    return jalali::fromJalali(_year, _month, 1) > jalali::firstSelectableDate();
}

bool JalaliMonthModel::canGoNext() const
{
    const QCalendar cal = jalali::calendar();
    const QDate last = jalali::fromJalali(_year, _month, cal.daysInMonth(_month, _year));
    return last < jalali::lastSelectableDate();
}

QStringList JalaliMonthModel::weekdayInitials() const
{
    QStringList out;
    for (int c = 0; c < 7; ++c)
        out.append(jalali::weekdayInitial(c));
    return out;
}

QString JalaliMonthModel::_longText(const QDate &date) const
{
    if (!date.isValid())
        return {};
    const QCalendar::YearMonthDay p = jalali::calendar().partsFromDate(date);
    return jalali::weekdayName(jalali::weekColumn(date)) + QLatin1Char(' ') + jalali::persianNumber(p.day)
        + QLatin1Char(' ') + jalali::monthName(p.month) + QLatin1Char(' ') + jalali::persianNumber(p.year);
}

QString JalaliMonthModel::selectedText() const
{
    return _longText(_selected);
}

void JalaliMonthModel::setToday(const QDate &today)
{
    if (today == _today)
        return;
    _today = today;
    _refreshCells();
    Q_EMIT todayChanged();
}

QDate JalaliMonthModel::_clamp(const QDate &date)
{
    // With this fallback the result is always a day that select accepts.
    if (!date.isValid())
        return jalali::firstSelectableDate();
    return std::clamp(date, jalali::firstSelectableDate(), jalali::lastSelectableDate());
}

void JalaliMonthModel::showMonth(int year, int month)
{
    // Normalise month overflow first, so "month 13" is the next year's first.
    year += (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
    // % keeps the sign of a negative number, hence the added 12: month 0 gives -1, then 11, then
    // month 12, with the year already one lower.
    month = ((month - 1) % 12 + 12) % 12 + 1;
    const QCalendar::YearMonthDay lo = jalali::calendar().partsFromDate(jalali::firstSelectableDate());
    const QCalendar::YearMonthDay hi = jalali::calendar().partsFromDate(jalali::lastSelectableDate());
    // Year and month become one number so they compare in order: 1451/1 is 17413, above 17409 for
    // 1450/9, and falls back to 1450/9.
    if (year * 12 + month < lo.year * 12 + lo.month) {
        year = lo.year;
        month = lo.month;
    } else if (year * 12 + month > hi.year * 12 + hi.month) {
        year = hi.year;
        month = hi.month;
    }
    if (year == _year && month == _month)
        return;
    // The reset must begin before _year and _month change, since every cell's data follows from
    // them.
    beginResetModel();
    _year = year;
    _month = month;
    endResetModel();
    Q_EMIT monthChanged();
    // The picked day's cell moves with the month shown.
    Q_EMIT selectionChanged();
}

void JalaliMonthModel::previousMonth()
{
    showMonth(_year, _month - 1);
}

void JalaliMonthModel::nextMonth()
{
    showMonth(_year, _month + 1);
}

void JalaliMonthModel::openAt(const QDate &date)
{
    select(_clamp(date));
}

void JalaliMonthModel::select(const QDate &date)
{
    if (!date.isValid() || date < jalali::firstSelectableDate() || date > jalali::lastSelectableDate())
        return;
    const QCalendar::YearMonthDay p = jalali::calendar().partsFromDate(date);
    // Done before the equality check, so picking the selected day again after paging away returns
    // to its month. When the month changes, selectionChanged is first emitted from showMonth with
    // the old day still selected.
    showMonth(p.year, p.month);
    if (date == _selected)
        return;
    _selected = date;
    _refreshCells();
    Q_EMIT selectionChanged();
}

void JalaliMonthModel::moveSelection(int days)
{
    const QDate from = _selected.isValid() ? _selected : _clamp(_today);
    // select ignores days out of range, so clamping makes a long step stop at the limit: seven
    // days from 1450/8/28 end on 1450/9/1.
    select(_clamp(from.addDays(days)));
}

void JalaliMonthModel::moveSelectionByMonths(int months)
{
    const QDate from = _selected.isValid() ? _selected : _clamp(_today);
    const QCalendar cal = jalali::calendar();
    const QCalendar::YearMonthDay p = cal.partsFromDate(from);
    // Months count from 0 here so that division and remainder carry the year: 1403/12 plus one is
    // 16848, which gives 1404 and month 1.
    int index = p.year * 12 + (p.month - 1) + months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    // A shorter month cuts the day: 1403/6/31 plus one month is 1403/7/30, and going back then
    // gives 6/30.
    const int day = std::min(p.day, cal.daysInMonth(month, year));
    select(_clamp(jalali::fromJalali(year, month, day)));
}

void JalaliMonthModel::selectMonthEdge(bool last)
{
    const int days = jalali::calendar().daysInMonth(_month, _year);
    // Works on the month shown, not the selected day's. In 1450/9 the last day is clamped to the
    // 1st.
    select(_clamp(jalali::fromJalali(_year, _month, last ? days : 1)));
}

void JalaliMonthModel::_refreshCells()
{
    // Covers the whole grid, so the cell losing a highlight is redrawn along with the one gaining
    // it.
    Q_EMIT dataChanged(index(0), index(cellCount - 1), {IsTodayRole, IsSelectedRole});
}

QString JalaliMonthModel::dateText(const QDate &date)
{
    return jalali::persianDigits(jalali::dateText(date));
}

QString JalaliMonthModel::localMidnightIso(const QDate &date)
{
    return jalali::localMidnightIso(date);
}
