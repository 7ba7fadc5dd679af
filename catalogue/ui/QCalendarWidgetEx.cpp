// The marked calendar: the mark list, the painting of marked days and the month names.
#include "catalogue/ui/QCalendarWidgetEx.h"

#include "catalogue/Catalogue.h"

#include <QAction>
#include <QEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QToolButton>

namespace {

const QColor kMarkColour(0, 145, 255);
const QColor kShownColour(0x00, 0xBB, 0x9E);  // the theme's accent
constexpr qreal kShownFrameWidth = 2.0;
constexpr int kTileInset = 1;
constexpr qreal kTileRadius = 3.0;
constexpr int kNumberInset = 3;
constexpr int kNumberSizeMargin = 10;

}  // namespace

QCalendarWidgetEx::QCalendarWidgetEx(QWidget* parent) : QCalendarWidget(parent)
{
    // The calendar writes the month's name when it turns the page, then tells it.
    connect(this, &QCalendarWidget::currentPageChanged, this, &QCalendarWidgetEx::capitaliseMonthNames);
    // The signal only comes with a page change, so the month shown at the start is handled here.
    capitaliseMonthNames();
}

bool QCalendarWidgetEx::event(QEvent* event)
{
    // The base class goes first because it writes the month names anew for the new locale;
    // capitalised before that, they would be overwritten.
    const bool handled = QCalendarWidget::event(event);
    if (event->type() == QEvent::LocaleChange)
        capitaliseMonthNames();
    return handled;
}

// The month button of the navigation bar and the entries of its menu.
void QCalendarWidgetEx::capitaliseMonthNames()
{
    const QLocale language = locale();
    auto capitalised = [&language](const QString& name) {
        // Only the first letter changes, by the rules of the calendar's own locale, and the rest
        // of the name stays as it is. Running it again on a capitalised name changes nothing, so
        // repeated calls do no harm.
        return name.isEmpty() ? name : language.toUpper(name.left(1)) + name.mid(1);
    };
    // This is the object name Qt itself gives the button inside QCalendarWidget. It is not public
    // interface, so a missing button is accepted and the names then stay as Qt writes them.
    auto* month = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    if (!month)
        return;
    month->setText(capitalised(month->text()));
    if (QMenu* months = month->menu()) {
        for (QAction* entry : months->actions())
            entry->setText(capitalised(entry->text()));
    }
}

bool QCalendarWidgetEx::hasMark(const QDate& date) const
{
    return markedDates.contains(dateMarkValue(date));
}

void QCalendarWidgetEx::markDate(const QDate& date)
{
    const int value = dateMarkValue(date);
    // The list is kept free of duplicates here, but markedDates is public, so code that fills it
    // directly must keep to that and call updateCells itself.
    if (!markedDates.contains(value))
        markedDates.append(value);
    updateCells();
}

void QCalendarWidgetEx::clearMarks()
{
    markedDates.clear();
    updateCells();
}

void QCalendarWidgetEx::setShownDate(const QDate& date)
{
    shown_ = date;
    updateCells();
}

void QCalendarWidgetEx::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const
{
    // The mark decides first: a shown day without a mark is painted like an ordinary one and gets
    // no frame.
    if (!hasMark(date)) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    // The painter is shared with the cells painted after this one, so its pen, brush, font and
    // hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect tile = rect.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    if (date == shown_) {
        painter->setPen(QPen(Qt::white, kShownFrameWidth));
        painter->setBrush(kShownColour);
        // A pen is drawn centred on its outline, so a 2 pixel frame would reach 1 pixel beyond the
        // tile. Moving the outline in by half the pen width keeps the whole frame within it.
        const qreal half = kShownFrameWidth / 2;
        painter->drawRoundedRect(QRectF(tile).adjusted(half, half, -half, -half), kTileRadius, kTileRadius);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kMarkColour);
        painter->drawRoundedRect(tile, kTileRadius, kTileRadius);
    }

    QFont font = painter->font();
    // The number grows with the cell: a height of 30 gives 20 pixels. The lower bound of 1 is for
    // cells of 10 pixels or less, since a font's pixel size must be above zero.
    font.setPixelSize(std::max(1, rect.height() - kNumberSizeMargin));
    painter->setFont(font);
    painter->setPen(Qt::white);
    const QRect textArea = rect.adjusted(kNumberInset, kNumberInset, -kNumberInset, -kNumberInset);
    painter->drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(date.day()));
    painter->restore();
}
