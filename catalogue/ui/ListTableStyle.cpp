// The table set-up and centred cells shared by the recording list and the export list.
#include "catalogue/ui/ListTableStyle.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>

namespace {

constexpr int kHeaderHeight = 24;

}  // namespace

void setUpListTable(QTableWidget* table, int columnCount)
{
    table->setColumnCount(columnCount);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    // The last column takes up the width the others leave, so the table shows no empty strip on
    // its right.
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setFixedHeight(kHeaderHeight);
}

QFont listItemFont()
{
    return QFont(QStringLiteral("Consolas"), 11);
}

// Builds the font anew for each cell; a loop over many rows should call listItemFont once and use
// the overload below.
QTableWidgetItem* newCentredListItem(const QString& text)
{
    return newCentredListItem(text, listItemFont());
}

QTableWidgetItem* newCentredListItem(const QString& text, const QFont& font)
{
    // The item has no owner yet: the caller must put it into a table, which then deletes it, or
    // delete it itself.
    auto* item = new QTableWidgetItem(text);
    item->setFont(font);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return item;
}
