// The dialog base: window flags shared by all dialogs; each dialog fixes its own size.
#include "widgets/QDialogEx.h"

QDialogEx::QDialogEx(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
}
