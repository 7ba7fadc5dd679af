// The playback slider: mouse positions to values and the position signal.
#include "catalogue/ui/QSliderEx.h"

#include <QMouseEvent>

#include <algorithm>

QSliderEx::QSliderEx(QWidget* parent) : QSlider(parent)
{ }

QSliderEx::QSliderEx(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{ }

int QSliderEx::valueAt(int x) const
{
    const double low = minimum();
    const double high = maximum();
    const double span = width() > 0 ? (high - low) * double(x) / double(width()) : 0.0;
    const double value = std::min(high, std::max(low, low + span));
    return int(value + 0.5);
}

void QSliderEx::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    position = valueAt(event->pos().x());
    pressed = true;
    setValue(position);
}

// A drag follows the mouse; the pointer passing over the slider with no button held changes
// nothing.
void QSliderEx::mouseMoveEvent(QMouseEvent* event)
{
    QSlider::mouseMoveEvent(event);
    if (!pressed)
        return;
    const int before = position;
    position = valueAt(event->pos().x());
    setValue(position);
    qDebug("POS33: %d", position);
    if (position != before)
        emit eventSliderDrag(position);
}

// The owner learns the chosen place once, when the button that pressed on the slider is let go.
void QSliderEx::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (!pressed)
        return;
    pressed = false;
    emit eventSliderPos(position);
}

void QSliderEx::onEvent_SliderMoved()
{
    emit eventSliderPos(position);
}
