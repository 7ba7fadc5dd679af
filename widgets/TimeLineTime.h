// A moment on the time line: a signed count of microseconds from time zero, with its hours,
// minutes, seconds and milliseconds.
#pragma once

#include <QMetaType>
#include <QtGlobal>

class TimeLineTime {
public:
    // ((hours x 3600 + minutes x 60 + seconds) x 1000 + milliseconds) x 1000 + microseconds.
    explicit TimeLineTime(qint64 hours = 0, qint64 minutes = 0, qint64 seconds = 0, qint64 milliseconds = 0,
                          qint64 microseconds = 0);

    static TimeLineTime fromMicroseconds(qint64 microseconds);

    // Later by that many microseconds (earlier when negative); stays at the ends of the 64-bit range
    // instead of wrapping.
    TimeLineTime operator+(qint64 microseconds) const;
    // Microseconds from other to this time, kept within the 64-bit range.
    qint64 operator-(const TimeLineTime& other) const;
    bool operator==(const TimeLineTime& other) const { return value_ == other.value_; }
    bool operator!=(const TimeLineTime& other) const { return value_ != other.value_; }
    bool isNegative() const { return value_ < 0; }

    qint64 totalMicroseconds() const { return value_; }
    // The parts, each truncated toward zero, so that a negative time gives parts that are zero or
    // negative. Hours are not reduced to a day.
    qint64 hours() const;
    qint64 minutes() const;
    qint64 seconds() const;
    qint64 milliseconds() const;

private:
    qint64 value_ = 0;
};

Q_DECLARE_METATYPE(TimeLineTime)
