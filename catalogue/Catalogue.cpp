// Helpers over the whole catalogue: day order, calendar mark values, freeing.
#include "catalogue/Catalogue.h"

#include "catalogue/QDayVideo.h"

#include <algorithm>

void sortDays(DayList& days)
{
    std::stable_sort(days.begin(), days.end(),
                     [](const QDayVideo* a, const QDayVideo* b) { return a->dateText() < b->dateText(); });
}

int dateMarkValue(const QDate& date)
{
    return date.year() * 10000 + date.month() * 100 + date.day();
}

void deleteDays(DayList& days)
{
    qDeleteAll(days);
    days.clear();
}
