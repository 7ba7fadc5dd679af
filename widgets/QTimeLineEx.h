// A horizontal time ruler: a scale of hours, minutes, seconds or milliseconds counted from time
// zero, with a labelled tick at every whole unit, minor ticks between them and a marker that stands
// at one moment. The user pans the ruler by dragging it, zooms it in 99 steps with the wheel, and
// places or drags the marker; timeLineChanged reports each move of the marker the user makes.
#pragma once

#include "widgets/TimeLineTime.h"

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <QWidget>

class QFontMetrics;
class QPainter;

class QTimeLineEx : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int scaled READ scaled WRITE setScaled)
    Q_PROPERTY(int lineHeight READ lineHeight WRITE setLineHeight)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)

public:
    // Scale units; any other index is an unknown unit, reachable only through a zoom level outside
    // 1 to 99.
    enum Unit { Hour = 0, Minute = 1, Second = 2, Millisecond = 3 };
    static constexpr int kMinScaled = 1;
    static constexpr int kMaxScaled = 99;

    explicit QTimeLineEx(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(400, 80); }
    QSize minimumSizeHint() const override { return QSize(100, 40); }

    int scaled() const { return scaled_; }
    int lineHeight() const { return lineHeight_; }
    QColor lineColor() const { return lineColor_; }
    QColor bgColor() const { return bgColor_; }
    void setScaled(int value);
    void setLineHeight(int value);
    void setLineColor(const QColor& value);
    void setBgColor(const QColor& value);

    // The time at the left edge, and the marker's time.
    TimeLineTime origin() const { return origin_; }
    TimeLineTime markerTime() const { return marker_; }
    // The unit of the scale as last drawn.
    int unit() const { return unit_; }
    // Whether the scale is fitted between the zoom levels (setFitScale); its unit and pixels per
    // unit, or the zoom level's.
    bool isFitScale() const { return fitPixels_ > 0; }
    int scaleUnit() const;
    double unitPixels() const;
    // The time at pixel x and the pixel of a time, on the scale as last drawn; both 0 on a scale
    // whose unit is unknown.
    TimeLineTime timeAt(double x) const;
    double pixelOf(const TimeLineTime& time) const;

    // A major tick of the scale as last drawn: where it stands, its time, and whether it carries
    // a label.
    struct Tick {
        double x = 0;
        TimeLineTime time;
        bool labelled = true;
    };
    QVector<Tick> majorTicks() const;

    // Moves the marker to the time and repaints, without timeLineChanged: for a caller that shows
    // where something is rather than a move the user made.
    void placeMarker(const TimeLineTime& time);

    // The unit and the pixels per unit of a zoom level; the microseconds per unit, 0 for an unknown
    // unit.
    static int unitOf(int scaled);
    static int pixelsPerUnit(int scaled);
    static qint64 microsPerUnit(int unit);
    // The label of a time in a unit: "01h", "01:05m", "01:05:30s", "01:05:30.250ms", else "unknow";
    // the unit's sign in the language of the interface.
    static QString labelOf(const TimeLineTime& time, int unit);
    static QString unitSign(int unit);
    // Minor divisions per unit at a zoom level (no minor ticks for an unknown unit: 1).
    static int minorDivisions(int unit, int scaled);

signals:
    void timeLineChanged(TimeLineTime time);
    // The scale, the marker or what the ruler shows has changed: a widget that follows the ruler
    // (drawn to its scale) redraws.
    void viewChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Sets the time at the left edge and redraws the scale.
    void setOrigin(const TimeLineTime& origin);
    // A scale between the zoom levels, as a view fitted to a stretch of time needs it: the unit
    // and any number of pixels per unit (below zoom level 1 too), from the origin given. Labels
    // then stand at every 1, 2, 3, 5, ... units, as many as have room. A zoom level set later, or
    // a wheel step (to the nearest level in or out, when there is one), ends it.
    void setFitScale(int unit, double pixelsPerUnit, const TimeLineTime& origin);
    // The origin a pan, a wheel step or a release may leave: never below time zero. A widget built
    // on the ruler may keep it within what it shows.
    virtual TimeLineTime allowedOrigin(const TimeLineTime& origin) const;
    // Where the marker's line ends above the bottom triangle; the whole height by default.
    virtual int markerLineEnd() const;
    // Paints over the marker; nothing here.
    virtual void paintOverMarker(QPainter& painter);
    // True while a left-button press is held (a pan or a marker drag).
    bool isDragging() const { return dragging_; }
    // Paints between the scale and the marker; nothing here. A widget built on the ruler draws what
    // it shows over the scale and under the marker.
    virtual void paintUnderMarker(QPainter& painter);

private:
    // Whether the scale can convert: a known unit and a positive number of pixels per unit.
    bool scaleIsValid() const;
    void computeFirstTick();
    void drawBackground(const TimeLineTime& origin);
    void drawTicks(QPainter& painter, int width, int height);
    void drawMinorTicks(QPainter& painter, double x, int height);
    // Units between two labels of a fitted scale.
    int fitLabelStep(const QFontMetrics& metrics) const;
    // The zoom level next to the fitted scale's, in (finer) or out; 0 when there is none.
    int levelNextToFit(bool in) const;
    // Sets the marker, telling timeLineChanged when the user moved it to another time.
    void setMarker(const TimeLineTime& time, bool notify);
    void drawMarker();
    qint64 offsetForPixels(double pixels) const;

    int scaled_ = 1;
    int lineHeight_ = 10;
    QColor lineColor_{QStringLiteral("#ffffff")};
    QColor bgColor_{QStringLiteral("#444444")};
    bool dragging_ = false;
    int pressX_ = 0;
    int pressY_ = 0;
    TimeLineTime pressOrigin_;
    bool markerDrag_ = false;
    TimeLineTime origin_;
    TimeLineTime marker_;
    int unit_ = Hour;
    double firstTickX_ = 0;
    TimeLineTime firstTickTime_;
    QPixmap backgroundLayer_;
    QPixmap markerLayer_;
    QPainterPath markerOutline_;
    int fitUnit_ = Hour;    // the unit of a fitted scale
    double fitPixels_ = 0;  // its pixels per unit; 0: the zoom level gives the scale
};
