// Arithmetic of time-line moments. Sums and products stay at the ends of the 64-bit range instead of
// overflowing, so that no input of the widget can wrap a time around.
#include "widgets/TimeLineTime.h"

#include <limits>

namespace {

constexpr qint64 kMicrosPerHour = 3600000000LL;
constexpr qint64 kMicrosPerMinute = 60000000LL;
constexpr qint64 kMicrosPerSecond = 1000000LL;
constexpr qint64 kMicrosPerMilli = 1000LL;

qint64 saturated(bool negative)
{
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

qint64 add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Overflow needs two operands of the same sign, so the sign of b alone tells which end was
    // passed.
    return __builtin_add_overflow(a, b, &sum) ? saturated(b < 0) : sum;
}

qint64 multiply(qint64 a, qint64 b)
{
    qint64 product = 0;
    // A product that overflows has no zero factor, so differing signs mean it passed the lower
    // end.
    return __builtin_mul_overflow(a, b, &product) ? saturated((a < 0) != (b < 0)) : product;
}

}  // namespace

TimeLineTime::TimeLineTime(qint64 hours, qint64 minutes, qint64 seconds, qint64 milliseconds,
                           qint64 microseconds)
{
    const qint64 wholeSeconds = add(add(multiply(hours, 3600), multiply(minutes, 60)), seconds);
    // Each step clamps separately, so a part of opposite sign still counts after a clamp: huge
    // hours with -1 microseconds give the maximum minus 1.
    value_ = add(multiply(add(multiply(wholeSeconds, 1000), milliseconds), 1000), microseconds);
}

TimeLineTime TimeLineTime::fromMicroseconds(qint64 microseconds)
{
    TimeLineTime time;
    time.value_ = microseconds;
    return time;
}

TimeLineTime TimeLineTime::operator+(qint64 microseconds) const
{
    return fromMicroseconds(add(value_, microseconds));
}

qint64 TimeLineTime::operator-(const TimeLineTime& other) const
{
    qint64 difference = 0;
    // Subtracting a positive value can only overflow downward, and a negative one only upward,
    // even from zero.
    return __builtin_sub_overflow(value_, other.value_, &difference) ? saturated(other.value_ > 0)
                                                                     : difference;
}

qint64 TimeLineTime::hours() const
{
    return value_ / kMicrosPerHour;
}

qint64 TimeLineTime::minutes() const
{
    // The remainder keeps the sign of value_: -90000000 gives -1 here and -30 from seconds().
    return (value_ % kMicrosPerHour) / kMicrosPerMinute;
}

qint64 TimeLineTime::seconds() const
{
    return (value_ / kMicrosPerSecond) % 60;
}

qint64 TimeLineTime::milliseconds() const
{
    // 1234567 microseconds give 1234, then 234; the last 567 appear in none of the parts.
    return (value_ / kMicrosPerMilli) % 1000;
}
