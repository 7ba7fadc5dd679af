// The time cell of a recording row: layout and texts.
#include "catalogue/ui/QTimeWidgetItem.h"

#include "catalogue/QDiskVideo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kLabelHeight = 16;
constexpr int kArrowWidth = 16;

QLabel* newLabel(QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    QLabel* label = new QLabel(parent);
    label->setFixedHeight(kLabelHeight);
    label->setAlignment(alignment);
    return label;
}

} // namespace

QTimeWidgetItem::QTimeWidgetItem(QWidget* parent)
    : QWidget(parent),
      lblDate(newLabel(this)),
      lblChannel(newLabel(this, Qt::AlignRight | Qt::AlignVCenter)),
      lblStart(newLabel(this)),
      lblEnd(newLabel(this, Qt::AlignRight | Qt::AlignVCenter))
{
    setFont(QFont(QStringLiteral("Consolas"), 10));
    QVBoxLayout* rows = new QVBoxLayout(this);
    rows->setContentsMargins(1, 4, 1, 4);

    QHBoxLayout* top = new QHBoxLayout();
    top->addWidget(lblDate);
    top->addWidget(lblChannel);
    rows->addLayout(top);

    QHBoxLayout* bottom = new QHBoxLayout();
    QLabel* arrow = new QLabel(QStringLiteral("->"), this);
    arrow->setFixedWidth(kArrowWidth);
    bottom->addWidget(lblStart);
    bottom->addWidget(arrow);
    bottom->addWidget(lblEnd);
    rows->addLayout(bottom);
}

void QTimeWidgetItem::setVideo(const QDiskVideo* video)
{
    lblDate->setText(video->start.date().toString(QStringLiteral("yyyy-MM-dd")));
    lblChannel->setText(QStringLiteral("CH:%1").arg(video->channelCount()));
    lblStart->setText(video->startText());
    lblEnd->setText(video->endText());
}
