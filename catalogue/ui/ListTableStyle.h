// What the recording list and the export list share: a read-only table of whole-row single
// selection with a slim header, and the centred cells of their text columns.
#pragma once

#include <QString>

class QTableWidget;
class QTableWidgetItem;

void setUpListTable(QTableWidget* table, int columnCount);
QTableWidgetItem* newCentredListItem(const QString& text);
