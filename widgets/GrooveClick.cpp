// The groove press: the value under the pointer from the style's groove and handle rectangles.
#include "widgets/GrooveClick.h"

#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

GrooveClick::GrooveClick(QSlider* slider) : QObject(slider)
{ }

void GrooveClick::install(QSlider* slider)
{
    slider->installEventFilter(new GrooveClick(slider));
}

int GrooveClick::valueAt(const QSlider* slider, const QPoint& point)
{
    // The option as QSlider fills it for its own painting (its initStyleOption is protected).
    const bool across = slider->orientation() == Qt::Horizontal;
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = across
        ? slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft)
        : !slider->invertedAppearance();
    if (across)
        option.state |= QStyle::State_Horizontal;
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const int handleLength = across ? handle.width() : handle.height();
    const int start = across ? groove.left() : groove.top();
    const int span = (across ? groove.width() : groove.height()) - handleLength;
    const int at = (across ? point.x() : point.y()) - start - handleLength / 2;
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), at, std::max(1, span),
                                           option.upsideDown);
}

// The handle moves under the pointer before the slider sees the press, which then grabs it as a
// press on the handle does.
bool GrooveClick::eventFilter(QObject* watched, QEvent* event)
{
    auto* slider = qobject_cast<QSlider*>(watched);
    if (slider && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && slider->isEnabled())
        slider->setValue(valueAt(slider, static_cast<QMouseEvent*>(event)->pos()));
    return QObject::eventFilter(watched, event);
}
