// The time ruler as a day time line: the recordings of one day drawn as bands over the scale, one
// row per camera channel (a recording fills the rows of the channels it has; an alarm recording in
// the alarm colour), then one row per alarm type met in the day with a band for each alarm of that
// type; nothing where nothing was recorded. A band is at least 3 pixels wide, however short its
// recording. The strip is as high as its rows need. A marker shows the moment being played; its
// line stops above the hour labels. It opens on the whole day's recordings ("fit day"), and a
// double click fits them again. Time zero is midnight of the day.
#pragma once

#include "widgets/QTimeLineEx.h"

#include <QVector>

// An alarm of a recording: from its second of the day to the end of its recording.
struct DayAlarm {
    int startSecond = 0;
    int endSecond = 0;
    int type = 0;

    bool operator==(const DayAlarm& other) const
    {
        return startSecond == other.startSecond && endSecond == other.endSecond && type == other.type;
    }
};

// One recording of the day, in seconds since midnight; the end may pass 24 hours.
struct DayBand {
    int startSecond = 0;
    int endSecond = 0;
    bool alarm = false;
    int channels = 1;          // the channel rows it fills, from the first
    QVector<DayAlarm> alarms;  // its alarms, drawn in the rows of their types

    bool operator==(const DayBand& other) const
    {
        return startSecond == other.startSecond && endSecond == other.endSecond && alarm == other.alarm &&
            channels == other.channels && alarms == other.alarms;
    }
};

class QDayTimeLine : public QTimeLineEx {
    Q_OBJECT

public:
    static const QColor kNormalColor;
    static const QColor kAlarmColor;
    static const QColor kTrackColor;
    static constexpr int kMinBandWidth = 3;
    static constexpr int kMaxChannelRows = 8;

    explicit QDayTimeLine(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(400, neededHeight()); }

    // The moment of a second of the day, and the second of the day a moment falls in (rounded
    // down; negative moments give negative seconds).
    static TimeLineTime momentOf(int secondOfDay);
    static qint64 secondOf(const TimeLineTime& moment);
    // The colour of an alarm type's band.
    static QColor alarmTypeColor(int type);

    void setBands(const QVector<DayBand>& bands);
    const QVector<DayBand>& bands() const { return bands_; }
    // The channel rows (the most channels a recording of the day has) and the alarm types, in the
    // order of their rows.
    int channelRows() const { return channelRows_; }
    const QVector<int>& alarmTypes() const { return alarmTypes_; }
    // The height the rows, the marker and the scale's labels need.
    int neededHeight() const;

    // Places the marker at the moment without timeLineChanged. When reveal is set, or when the
    // marker was in view and the moment has walked out of it, the scale moves so that the moment
    // shows a tenth of the width from the left edge; never while the user holds the ruler.
    void showMoment(const TimeLineTime& moment, bool reveal);
    // Moves the scale so that the moment shows a tenth of the width from the left edge (never
    // before time zero).
    void scrollTo(const TimeLineTime& moment);
    // Shows the day's recordings whole, from the first start to the last end (the whole day when
    // it has none), filling the width but for a little room on both sides and the rows' names: a
    // scale fitted between the zoom levels, which the wheel leaves for the nearest one.
    void fitDay();

    // The rows the bands take, between the marker's top triangle and the scale's labels.
    QRect bandRect() const;
    // The row of a channel (0 for the first) and of an alarm type's row (its index in
    // alarmTypes()); empty when there is no such row.
    QRect channelRowRect(int channel) const;
    QRect alarmRowRect(int typeIndex) const;
    // Whether a pixel of the strip lies in view.
    bool isInView(double x) const { return x >= 0 && x <= width(); }

signals:
    // The strip's rows changed: its height may change with them.
    void rowsChanged();

protected:
    void paintUnderMarker(QPainter& painter) override;
    void paintOverMarker(QPainter& painter) override;
    int markerLineEnd() const override;
    TimeLineTime allowedOrigin(const TimeLineTime& origin) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct LayerKey {
        qint64 origin = -1;
        double unitPixels = 0;
        QSize size;
        int version = -1;
        bool operator==(const LayerKey& other) const
        {
            return origin == other.origin && unitPixels == other.unitPixels && size == other.size &&
                version == other.version;
        }
    };
    LayerKey currentKey() const;
    int rowCount() const { return channelRows_ + int(alarmTypes_.size()); }
    QRect rowRect(int row) const;
    int rowHeight() const;
    void drawBands();
    void fillSpan(QPainter& painter, int startSecond, int endSecond, const QRect& row, const QColor& colour);
    QString rowLabel(int row) const;
    QFont rowLabelFont() const;
    // The width of the widest row name with its ground.
    int labelWidth() const;
    // The first start and the last end of the day's recordings; false when it has none.
    bool recordedSpan(int* first, int* last) const;

    QVector<DayBand> bands_;
    int channelRows_ = 1;
    QVector<int> alarmTypes_;
    int bandsVersion_ = 0;
    QPixmap bandLayer_;  // cached: redrawn when the scale, the size or the bands change
    LayerKey bandKey_;
};
