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
    tblKeys_ = new QTableWidget(this);
    tblKeys_->setObjectName(QStringLiteral("tblKeys"));
    tblKeys_->setColumnCount(2);
    tblKeys_->setHorizontalHeaderLabels(
        {keysText("HEADER_KEY", "Key"), keysText("HEADER_ACTION", "What it does")});
    tblKeys_->verticalHeader()->hide();
    tblKeys_->setSelectionMode(QAbstractItemView::NoSelection);
    tblKeys_->setFocusPolicy(Qt::NoFocus);
    tblKeys_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblKeys_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalLayout->addWidget(tblKeys_);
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
        const int row = tblKeys_->rowCount();
        tblKeys_->insertRow(row);
        tblKeys_->setItem(row, 0, newItem(names.join(QStringLiteral(", "))));
        tblKeys_->setItem(row, 1, newItem(playbackKeyText(keys.at(i))));
    }
}

// The window is as large as the whole table, so that no row or text is cut.
void QDlgKeys::fitToTable()
{
    ensurePolished();
    tblKeys_->resizeColumnsToContents();
    tblKeys_->resizeRowsToContents();
    for (int column = 0; column < tblKeys_->columnCount(); ++column)
        tblKeys_->setColumnWidth(column, tblKeys_->columnWidth(column) + kCellPadding);
    tblKeys_->horizontalHeader()->setStretchLastSection(true);
    const int frame = 2 * tblKeys_->frameWidth();
    int width = frame;
    for (int column = 0; column < tblKeys_->columnCount(); ++column)
        width += tblKeys_->columnWidth(column);
    int height = frame + tblKeys_->horizontalHeader()->sizeHint().height();
    for (int row = 0; row < tblKeys_->rowCount(); ++row)
        height += tblKeys_->rowHeight(row);
    tblKeys_->setFixedSize(width, height);
    const QSize whole = verticalLayout->totalSizeHint();
    setFixedSize(whole);
}

void QDlgKeys::onClick_Close()
{
    accept();
}
