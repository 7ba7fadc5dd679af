// The playback slider: a press anywhere on the groove jumps there, a drag follows the mouse, and
// the owner learns the chosen place through eventSliderPos once, when the button is released, and
// each new place on the way through eventSliderDrag (to show pictures while the user drags).
// Moving the pointer over the slider with no button held does nothing.
#pragma once

#include <QSlider>

class QSliderEx : public QSlider {
    Q_OBJECT

public:
    explicit QSliderEx(QWidget* parent = nullptr);
    explicit QSliderEx(Qt::Orientation orientation, QWidget* parent = nullptr);

    int position = 0;      // the last value computed from the mouse
    bool pressed = false;  // a mouse button is held on the slider

signals:
    void eventSliderPos(int pos);
    // The held button has dragged the slider to another value.
    void eventSliderDrag(int pos);

public slots:
    void onEvent_SliderMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The slider value under horizontal widget position x.
    int valueAt(int x) const;
};
