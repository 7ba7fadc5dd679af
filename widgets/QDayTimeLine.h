// The time ruler as a day time line: the recordings of one day drawn as bands over the scale
// (normal and alarm recordings in two colours, nothing where nothing was recorded), and a marker
// that shows the moment being played. Time zero is midnight of the day.
#pragma once

#include "widgets/QTimeLineEx.h"

#include <QVector>

// One recording of the day, in seconds since midnight; the end may pass 24 hours.
struct DayBand {
    int startSecond = 0;
    int endSecond = 0;
    bool alarm = false;

    bool operator==(const DayBand& other) const
    {
        return startSecond == other.startSecond && endSecond == other.endSecond && alarm == other.alarm;
    }
};

class QDayTimeLine : public QTimeLineEx {
    Q_OBJECT

public:
    static const QColor kNormalColor;
    static const QColor kAlarmColor;
    static const QColor kTrackColor;

    explicit QDayTimeLine(QWidget* parent = nullptr);

    // The moment of a second of the day, and the second of the day a moment falls in (rounded
    // down; negative moments give negative seconds).
    static TimeLineTime momentOf(int secondOfDay);
    static qint64 secondOf(const TimeLineTime& moment);

    void setBands(const QVector<DayBand>& bands);
    const QVector<DayBand>& bands() const { return bands_; }

    // Places the marker at the moment without timeLineChanged. When reveal is set, or when the
    // marker was in view and the moment has walked out of it, the scale moves so that the moment
    // shows a tenth of the width from the left edge; never while the user holds the ruler.
    void showMoment(const TimeLineTime& moment, bool reveal);
    // Moves the scale so that the moment shows a tenth of the width from the left edge (never
    // before time zero).
    void scrollTo(const TimeLineTime& moment);

    // The rows the bands take, between the marker's top triangle and the scale's labels.
    QRect bandRect() const;
    // Whether a pixel of the strip lies in view.
    bool isInView(double x) const { return x >= 0 && x <= width(); }

protected:
    void paintUnderMarker(QPainter& painter) override;

private:
    struct LayerKey {
        qint64 origin = -1;
        int scaled = 0;
        QSize size;
        int version = -1;
        bool operator==(const LayerKey& other) const
        {
            return origin == other.origin && scaled == other.scaled && size == other.size &&
                version == other.version;
        }
    };
    LayerKey currentKey() const;
    void drawBands();

    QVector<DayBand> bands_;
    int bandsVersion_ = 0;
    QPixmap bandLayer_;  // cached: redrawn when the scale, the size or the bands change
    LayerKey bandKey_;
};
