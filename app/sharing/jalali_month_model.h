#pragma once
// One month of the Jalali calendar as the date picker's grid: six weeks of seven
// days, Saturday first, with the days of the neighbouring months as padding. It
// also keeps the picked day and moves it by keyboard within the picker's range.
#include <QAbstractListModel>
#include <QDate>
#include <QString>
#include <QStringList>

class JalaliMonthModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int year READ year NOTIFY monthChanged)
    Q_PROPERTY(int month READ month NOTIFY monthChanged)
    /// "اسفند ۱۴۰۳".
    Q_PROPERTY(QString title READ title NOTIFY monthChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY monthChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY monthChanged)
    /// The column headers, Saturday first.
    Q_PROPERTY(QStringList weekdayInitials READ weekdayInitials CONSTANT)
    Q_PROPERTY(QDate selectedDate READ selectedDate WRITE select NOTIFY selectionChanged)
    /// The picked day in words ("پنجشنبه ۳۰ اسفند ۱۴۰۳"), for the header and screen readers.
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    /// The day marked as today (the clock's date unless set).
    Q_PROPERTY(QDate today READ today WRITE setToday NOTIFY todayChanged)
public:
    enum Role {
        DateRole = Qt::UserRole + 1,
        DayRole,      ///< day of the Jalali month
        DayTextRole,  ///< the day in Persian digits
        InMonthRole,  ///< belongs to the month shown (not padding)
        IsTodayRole,
        IsSelectedRole,
        IsHolidayRole, ///< Friday
        SelectableRole,
        AccessibleNameRole, ///< weekday, day, month and year in words
    };
    static constexpr int cellCount = 42;

    explicit JalaliMonthModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int year() const { return _year; }
    [[nodiscard]] int month() const { return _month; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool canGoPrevious() const;
    [[nodiscard]] bool canGoNext() const;
    [[nodiscard]] QStringList weekdayInitials() const;
    [[nodiscard]] QDate selectedDate() const { return _selected; }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] QDate today() const { return _today; }
    void setToday(const QDate &today);
    /// The day shown in a cell (also padding days); invalid outside 0..41.
    [[nodiscard]] QDate dateAt(int cell) const;
    /// The cell of a day of the shown month, or -1.
    [[nodiscard]] int cellOf(const QDate &date) const;

    /// Shows the month of a Jalali year; clamped to the picker's range.
    Q_INVOKABLE void showMonth(int year, int month);
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    /// Opens on a day: selects it (clamped to the range) and shows its month.
    Q_INVOKABLE void openAt(const QDate &date);
    /// Picks a day inside the range (others are ignored) and shows its month.
    Q_INVOKABLE void select(const QDate &date);
    /// Picks the day of a grid cell (a padding day shows its own month).
    Q_INVOKABLE void selectCell(int cell) { select(dateAt(cell)); }
    /// The cell of the picked day in the shown month, or -1 (for keyboard focus).
    Q_PROPERTY(int selectedCell READ selectedCell NOTIFY selectionChanged)
    [[nodiscard]] int selectedCell() const { return cellOf(_selected); }
    /// Moves the picked day by days (arrows: ±1, ±7), clamped to the range.
    Q_INVOKABLE void moveSelection(int days);
    /// Page Up / Page Down: the same day in the previous or next month (shortened
    /// to the month's length), clamped to the range.
    Q_INVOKABLE void moveSelectionByMonths(int months);
    /// Home / End: the first or last selectable day of the shown month.
    Q_INVOKABLE void selectMonthEdge(bool last);

    /// The text the expiry field shows and the text sent for the picked day.
    Q_INVOKABLE static QString dateText(const QDate &date);
    Q_INVOKABLE static QString localMidnightIso(const QDate &date);

Q_SIGNALS:
    void monthChanged();
    void selectionChanged();
    void todayChanged();

private:
    [[nodiscard]] QDate _firstCell() const;
    [[nodiscard]] static QDate _clamp(const QDate &date);
    [[nodiscard]] QString _longText(const QDate &date) const;
    void _refreshCells();

    int _year = 0;
    int _month = 0;
    QDate _selected;
    QDate _today;
};
