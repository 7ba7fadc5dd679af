// The playback slider: mouse positions to values and the position signal.
#include "catalogue/ui/QSliderEx.h"

#include <QMouseEvent>

#include <algorithm>

QSliderEx::QSliderEx(QWidget* parent) : QSlider(parent) {}

QSliderEx::QSliderEx(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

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

void QSliderEx::mouseMoveEvent(QMouseEvent* event)
{
    QSlider::mouseMoveEvent(event);
    const int value = valueAt(event->pos().x());
    if (pressed)
        position = value;
    setValue(value);
    emit eventSliderPos(position);
    qDebug("POS33: %d", position);
}

void QSliderEx::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    pressed = false;
    emit eventSliderPos(position);
}

void QSliderEx::onEvent_SliderMoved()
{
    emit eventSliderPos(position);
}
