// The Keys window: the key table, sized to its texts in the language in use.
#include "app/QDlgKeys.h"

#include "app/PlaybackKeys.h"
#include "base/QUiLanguage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const char* const kForm = "FORM_KEYS";
constexpr int kMargin = 11;
constexpr int kCellPadding = 16;
constexpr int kCloseMinWidth = 100;

QString keysText(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), kForm);
}

QTableWidgetItem* newItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

QDlgKeys::QDlgKeys(QWidget* parent) : QDialogEx(parent)
{
    setObjectName(QStringLiteral("QDlgKeys"));
    setWindowTitle(keysText("WINDOW_TITLE", "Keys"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    tblKeys = new QTableWidget(this);
    tblKeys->setObjectName(QStringLiteral("tblKeys"));
    tblKeys->setColumnCount(2);
    tblKeys->setHorizontalHeaderLabels(
        {keysText("HEADER_KEY", "Key"), keysText("HEADER_ACTION", "What it does")});
    tblKeys->verticalHeader()->hide();
    tblKeys->setSelectionMode(QAbstractItemView::NoSelection);
    tblKeys->setFocusPolicy(Qt::NoFocus);
    tblKeys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblKeys->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalLayout->addWidget(tblKeys);
    btnClose = new QPushButton(keysText("BUTTON_CLOSE", "Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setMinimumWidth(kCloseMinWidth);
    btnClose->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnClose);
    verticalLayout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDlgKeys::onClick_Close);
    fillTable();
    fitToTable();
}

// Keys that do the same thing one after the other in the table share a row: "Return, Enter".
// A name is given once: some languages call two keys the same (Chinese names Return and Enter
// both "回车").
void QDlgKeys::fillTable()
{
    const QVector<PlaybackKey>& keys = playbackKeys();
    for (int i = 0; i < keys.size(); ++i) {
        QStringList names{playbackKeyName(keys.at(i))};
        while (i + 1 < keys.size() && keys.at(i + 1).action == keys.at(i).action) {
            const QString name = playbackKeyName(keys.at(++i));
            if (!names.contains(name))
                names << name;
        }
        const int row = tblKeys->rowCount();
        tblKeys->insertRow(row);
        tblKeys->setItem(row, 0, newItem(names.join(QStringLiteral(", "))));
        tblKeys->setItem(row, 1, newItem(playbackKeyText(keys.at(i))));
    }
}

// The window is as large as the whole table, so that no row or text is cut.
void QDlgKeys::fitToTable()
{
    ensurePolished();
    tblKeys->resizeColumnsToContents();
    tblKeys->resizeRowsToContents();
    for (int column = 0; column < tblKeys->columnCount(); ++column)
        tblKeys->setColumnWidth(column, tblKeys->columnWidth(column) + kCellPadding);
    tblKeys->horizontalHeader()->setStretchLastSection(true);
    const int frame = 2 * tblKeys->frameWidth();
    int width = frame;
    for (int column = 0; column < tblKeys->columnCount(); ++column)
        width += tblKeys->columnWidth(column);
    int height = frame + tblKeys->horizontalHeader()->sizeHint().height();
    for (int row = 0; row < tblKeys->rowCount(); ++row)
        height += tblKeys->rowHeight(row);
    tblKeys->setFixedSize(width, height);
    const QSize whole = verticalLayout->totalSizeHint();
    setFixedSize(whole);
}

void QDlgKeys::onClick_Close()
{
    accept();
}
