// The calendar beside the recording lists: days that have recordings are painted as blue tiles
// with the day's number in white, the day whose recordings are shown in the theme's accent
// colour with a white frame; other days keep the calendar's own look. Month names begin with a
// capital letter, as calendars write them in Russian too (the locale's own names are lower case
// there).
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QList>

class QCalendarWidgetEx : public QCalendarWidget {
    Q_OBJECT

public:
    explicit QCalendarWidgetEx(QWidget* parent = nullptr);

    bool hasMark(const QDate& date) const;
    // Adds the date to the marks unless it is there already, and repaints.
    void markDate(const QDate& date);
    // Removes every mark and repaints.
    void clearMarks();
    // The day whose recordings the lists show (an invalid date for none), and repaints.
    void setShownDate(const QDate& date);
    QDate shownDate() const { return shown_; }

    // Each a date written as year * 10000 + month * 100 + day.
    QList<int> markedDates;

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;
    bool event(QEvent* event) override;

private:
    void capitaliseMonthNames();

    QDate shown_;
};
