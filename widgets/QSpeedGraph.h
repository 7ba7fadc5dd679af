// The speed graph under the day time line: the vehicle's speed against the time of day, drawn to
// the time line's scale (it follows the ruler's zoom and scroll), with a mark at every alarm of the
// day's recordings and the ruler's marker. The curve breaks where the speeds given break (a missing
// or invalid fix, a gap, a new recording). Only what is in view is drawn, thinned to one stroke
// per pixel column (the lowest and highest speed in it). A press plays from the moment pressed, as
// a press on the time line does; the wheel zooms the time line.
#pragma once

#include "widgets/TimeLineTime.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

class QDayTimeLine;

class QSpeedGraph : public QWidget {
    Q_OBJECT

public:
    static const QColor kCurveColor;
    static const QColor kGridColor;
    static constexpr int kHeight = 64;

    // What the graph knows of the day's speeds.
    enum class State { Empty, Reading, Read };

    // One pixel column of the curve in view: its x, the speeds (km/h) of its first and last point,
    // the lowest and highest, and whether a line joins it to the column before.
    struct Column {
        int x = 0;
        double first = 0;
        double last = 0;
        double low = 0;
        double high = 0;
        bool joined = false;
    };

    explicit QSpeedGraph(QDayTimeLine* ruler, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(400, kHeight); }
    QSize minimumSizeHint() const override { return QSize(100, kHeight); }

    // The day's speeds: x the second of the day, y km/h, in the order of time; a point whose y is
    // not a number breaks the curve. Reading: more is to come.
    void setSpeeds(const QVector<QPointF>& speeds, State state);
    const QVector<QPointF>& speeds() const { return speeds_; }
    State state() const { return state_; }
    // The unit shown ("km/h", "mph") and how many of it make one km/h.
    void setUnit(const QString& unit, double perKmh);

    // The moments of the day's alarms (seconds of the day), as the time line's bands give them.
    QVector<int> alarmSeconds() const;
    // The columns of the curve in view, left to right.
    QVector<Column> visibleColumns() const;
    // Where a second of the day and a speed are drawn.
    double xOf(double secondOfDay) const;
    double yOf(double kmh) const;
    // The speed (km/h) at the top of the scale.
    double topKmh() const { return topKmh_; }
    // The labels at the left edge, each with its box: the top of the scale with the unit, its
    // middle, and the graph's name.
    struct Label {
        QString text;
        QRect box;
    };
    QVector<Label> labels() const;
    // The word in the middle while the day's speeds are read or where there are none; empty
    // otherwise.
    QString note() const;

signals:
    // The user pressed the graph at this moment of the day.
    void eventMomentPressed(TimeLineTime moment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The plotting area: the widget less room for the top label.
    QRect plotRect() const;
    double pixelsPerSecond() const;
    void computeTop();
    void paintGrid(QPainter& painter);
    void paintCurve(QPainter& painter);
    void paintAlarms(QPainter& painter);
    void paintMarker(QPainter& painter);
    void paintLabels(QPainter& painter);
    QString valueLabel(double kmh) const;
    QFont labelFont() const;

    QDayTimeLine* ruler_;  // not owned; the time line the graph follows
    QVector<QPointF> speeds_;
    State state_ = State::Empty;
    double topKmh_ = 0;
    QString unit_;
    double perKmh_ = 1.0;
};
