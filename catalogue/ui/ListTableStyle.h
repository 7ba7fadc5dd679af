// What the recording list and the export list share: a read-only table of whole-row single
// selection with a slim header, and the centred cells of their text columns.
#pragma once

#include <QFont>
#include <QString>

class QTableWidget;
class QTableWidgetItem;

void setUpListTable(QTableWidget* table, int columnCount);
// The font of the text cells.
QFont listItemFont();
QTableWidgetItem* newCentredListItem(const QString& text);
// The same with a font made once (lists that add many rows at a time).
QTableWidgetItem* newCentredListItem(const QString& text, const QFont& font);
