// The progress cell of an export file row.
#include "catalogue/ui/QFileWidgetItem.h"

#include <QGridLayout>
#include <QProgressBar>

namespace {

constexpr int kBarHeight = 14;

}  // namespace

QFileWidgetItem::QFileWidgetItem(QWidget* parent) : QWidget(parent), progress_(new QProgressBar(this))
{
    setFont(QFont(QStringLiteral("Consolas"), 10));
    progress_->setRange(0, 100);
    progress_->setTextVisible(true);
    progress_->setFixedHeight(kBarHeight);
    // A new progress bar has no valid value yet; this makes a fresh row read "0%".
    setProgress(0);
    QGridLayout* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->addWidget(progress_, 0, 0);
}

// Expects 0 to 100, as the bar ignores values outside its range. The number is written into the
// format itself, so 42 reads "42%".
void QFileWidgetItem::setProgress(int percent)
{
    progress_->setValue(percent);
    progress_->setFormat(QStringLiteral("%1%").arg(percent));
}
