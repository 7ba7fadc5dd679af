// The marked calendar: the mark list and the painting of marked days.
#include "catalogue/ui/QCalendarWidgetEx.h"

#include "catalogue/Catalogue.h"

#include <QPainter>

namespace {

const QColor kMarkColour(0, 145, 255);
constexpr int kTileInset = 1;
constexpr qreal kTileRadius = 3.0;
constexpr int kNumberInset = 3;
constexpr int kNumberSizeMargin = 10;

} // namespace

QCalendarWidgetEx::QCalendarWidgetEx(QWidget* parent) : QCalendarWidget(parent) {}

bool QCalendarWidgetEx::hasMark(const QDate& date) const
{
    return markedDates.contains(dateMarkValue(date));
}

void QCalendarWidgetEx::markDate(const QDate& date)
{
    const int value = dateMarkValue(date);
    if (!markedDates.contains(value))
        markedDates.append(value);
    updateCells();
}

void QCalendarWidgetEx::clearMarks()
{
    markedDates.clear();
    updateCells();
}

void QCalendarWidgetEx::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    if (!hasMark(date)) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kMarkColour);
    const QRect tile = rect.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    painter->drawRoundedRect(tile, kTileRadius, kTileRadius);

    QFont font = painter->font();
    font.setPixelSize(std::max(1, rect.height() - kNumberSizeMargin));
    painter->setFont(font);
    painter->setPen(Qt::white);
    const QRect textArea = rect.adjusted(kNumberInset, kNumberInset, -kNumberInset, -kNumberInset);
    painter->drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(date.day()));
    painter->restore();
}
