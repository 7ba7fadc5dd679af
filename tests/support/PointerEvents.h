// Pointer input for widget tests, delivered through the widget's window as the platform delivers
// it: button presses, moves with the pressed buttons held, releases, and wheel steps.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace pointer {

inline QPoint inWindow(QWidget* widget, const QPoint& pos)
{
    return widget->mapTo(widget->window(), pos);
}

inline void press(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget->window()->windowHandle(), button, Qt::NoModifier, inWindow(widget, pos));
}

inline void move(QWidget* widget, const QPoint& pos)
{
    QTest::mouseMove(widget->window()->windowHandle(), inWindow(widget, pos));
}

inline void release(QWidget* widget, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(widget->window()->windowHandle(), button, Qt::NoModifier, inWindow(widget, pos));
}

// One step of a mouse wheel (120 eighths of a degree), away from the user when forward.
inline void wheel(QWidget* widget, const QPoint& pos, bool forward)
{
    const QPoint angle(0, forward ? 120 : -120);
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace pointer
