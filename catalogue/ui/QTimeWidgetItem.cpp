// The time cell of a recording row: layout and texts.
#include "catalogue/ui/QTimeWidgetItem.h"

#include "base/QUiLanguage.h"
#include "catalogue/QDiskVideo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLabelHeight = 16;
constexpr int kArrowWidth = 16;
constexpr int kInkSlack = 2;
constexpr int kLabelGap = 3;

QLabel* newLabel(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* label = new QLabel(parent);
    label->setFixedHeight(kLabelHeight);
    label->setAlignment(alignment);
    return label;
}

}  // namespace

QTimeWidgetItem::QTimeWidgetItem(QWidget* parent)
    : QWidget(parent),
      lblDate_(newLabel(this)),
      lblChannel_(newLabel(this, Qt::AlignRight | Qt::AlignVCenter)),
      lblStart_(newLabel(this)),
      lblEnd_(newLabel(this, Qt::AlignRight | Qt::AlignVCenter)),
      lblArrow_(new QLabel(QStringLiteral("->"), this))
{
    setFont(QFont(QStringLiteral("Consolas"), 10));
    QVBoxLayout* rows = new QVBoxLayout(this);
    rows->setContentsMargins(1, 4, 1, 4);

    // A narrow gap between the labels of a line keeps the cell, and so the list, narrow.
    rows->setSpacing(kLabelGap);
    QHBoxLayout* top = new QHBoxLayout();
    top->addWidget(lblDate_);
    top->addWidget(lblChannel_);
    rows->addLayout(top);

    QHBoxLayout* bottom = new QHBoxLayout();
    lblArrow_->setFixedWidth(kArrowWidth);
    bottom->addWidget(lblStart_);
    bottom->addWidget(lblArrow_);
    bottom->addWidget(lblEnd_);
    rows->addLayout(bottom);
}

void QTimeWidgetItem::setVideo(const QDiskVideo* video)
{
    setTexts(video->start.date().toString(QStringLiteral("yyyy-MM-dd")), video->channelCount(),
             video->startText(), video->endText());
}

void QTimeWidgetItem::setTexts(const QString& date, int channels, const QString& start, const QString& end)
{
    lblDate_->setText(date);
    lblChannel_->setText(
        QUiLanguage::instance()->text("CHANNELS", QStringLiteral("CH:%1"), "FORM_LIST").arg(channels));
    lblStart_->setText(start);
    lblEnd_->setText(end);
}

int QTimeWidgetItem::widestNeed(QWidget* parent)
{
    QTimeWidgetItem prototype(parent);
    prototype.hide();
    const QString widestClock = QStringLiteral("00:00:00");
    prototype.setTexts(QStringLiteral("0000-00-00"), 8, widestClock, widestClock);
    return prototype.neededWidth();
}

// The widths of each line's labels with the spacing between them, as the layout places them, and
// for each label a little room for the antialiased edges that its glyphs draw beyond their advance.
int QTimeWidgetItem::neededWidth() const
{
    ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    const int gap = std::max(0, layout()->spacing());
    auto room = [](const QLabel* label) { return label->sizeHint().width() + kInkSlack; };
    const int top = room(lblDate_) + gap + room(lblChannel_);
    const int bottom = room(lblStart_) + gap + lblArrow_->width() + gap + room(lblEnd_);
    return margins.left() + std::max(top, bottom) + margins.right();
}
