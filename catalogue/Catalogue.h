// Helpers over the whole catalogue, the list of days that a search leaves behind: the order in
// which the days are shown, the calendar's value of a date, and freeing the days.
#pragma once

#include <QDate>
#include <QList>

class QDayVideo;

using DayList = QList<QDayVideo*>;

// Sorts the days by their "yyyy-MM-dd" text, which orders them by date (days without a valid
// date, whose text is empty, come first). Equal texts keep their order.
void sortDays(DayList& days);

// A date as the calendar marks it: year * 10000 + month * 100 + day.
int dateMarkValue(const QDate& date);

// Deletes every day (and with it every recording and open reader) and empties the list.
void deleteDays(DayList& days);
