// A press on a slider's groove moves the handle under the pointer at once (instead of the style's
// step towards it), and the same press then drags it: the volume slider works as sliders of media
// players do.
#pragma once

#include <QObject>

class QSlider;

class GrooveClick : public QObject {
    Q_OBJECT

public:
    // Watches the slider's presses; the watcher belongs to the slider.
    static void install(QSlider* slider);

    // The slider's value under a point of the slider, as its style lays out its groove.
    static int valueAt(const QSlider* slider, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GrooveClick(QSlider* slider);
};
