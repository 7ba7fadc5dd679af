// Recognition of recording files by name: prefixes and suffixes, split-field and fixed-width
// schemes, and the start moment read from the name.
#include "catalogue/RecordingName.h"

#include <QStringList>

#include <cstring>

namespace {

// Every fixed-width name has exactly this many characters.
constexpr int kFixedWidthLength = 30;
// A split-field name needs at least this many "_"-separated fields.
constexpr int kMinSplitFields = 5;
// Counted from zero, so this is the fifth field; the check against kMinSplitFields guarantees that
// it exists before it is read.
constexpr int kSplitStampField = 4;

const char* const kPrefixes[] = {"HAY", "VVS", "cam", "QRWN", "H265", "H264"};
const char* const kSuffixes[] = {"264", "265", "DAT", "tac"};

// Where the fields of a fixed-width name sit.
struct FixedLayout {
    // Each offset is a zero-based character position in the whole name, prefix included.
    int dateAt;
    int timeAt;
    int tagAt;
};
// With these offsets the date fills characters 4 to 11, the time 13 to 18 and the tag 20 to 21,
// with one unread character between neighbours. The long layout is the same pattern moved one
// place to the right.
constexpr FixedLayout kShortPrefixLayout{4, 13, 20};  // "HAY" and "VVS" names
constexpr FixedLayout kLongPrefixLayout{5, 14, 21};   // every other name
constexpr int kDateLength = 8;
constexpr int kTimeLength = 6;
constexpr int kTagLength = 2;

// Empty or non-numeric text becomes 0. In a month or a day that makes the QDate invalid, so a
// garbled date needs no error path of its own.
int number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Letter case counts here, unlike in hasRecordingAffix.
bool isShortPrefixName(const QString& name)
{
    return name.startsWith(QLatin1String("HAY")) || name.startsWith(QLatin1String("VVS"));
}

// For "cam_a_b_c_20240131123000.tac" the fifth field is "20240131123000.tac", which gives date
// "20240131" and time "123000"; what follows the 14th character is ignored. The flags keep their
// defaults, so the date is still checked for plausibility.
RecordingName readSplitFieldName(const QString& name)
{
    RecordingName result;
    // Empty parts are kept so that two underscores in a row still count as a field and the stamp
    // does not move to another index.
    const QStringList fields = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (fields.size() < kMinSplitFields)
        return result;
    const QString stamp = fields.at(kSplitStampField);
    result.accepted = true;
    result.date = stamp.left(kDateLength);
    result.time = stamp.mid(kDateLength, kTimeLength);
    return result;
}

RecordingName readFixedWidthName(const QString& name)
{
    RecordingName result;
    // The exact length also keeps every mid() below inside the name, since the furthest field read
    // ends at character 22.
    if (name.size() != kFixedWidthLength)
        return result;
    const bool shortPrefix = isShortPrefixName(name);
    const FixedLayout& at = shortPrefix ? kShortPrefixLayout : kLongPrefixLayout;
    result.accepted = true;
    result.date = name.mid(at.dateAt, kDateLength);
    result.time = name.mid(at.timeAt, kTimeLength);
    // Only the tag "N0" marks a single file; whatever else stands there counts as a member of a
    // set.
    result.multiFile = name.mid(at.tagAt, kTagLength) != QLatin1String("N0");
    result.alarmCapable = !shortPrefix;
    result.checkDate = !shortPrefix;
    return result;
}

}  // namespace

bool hasRecordingAffix(const QString& fileName)
{
    for (const char* prefix : kPrefixes) {
        if (fileName.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    for (const char* suffix : kSuffixes) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace {

bool asciiEqualIgnoringCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // Folds A to Z only, whatever the process locale, which is enough because the affixes are
        // plain ASCII.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

bool mayHaveRecordingAffix(const char* storedName)
{
    const size_t length = std::strlen(storedName);
    for (size_t i = 0; i < length; ++i) {
        // The cast matters where char is signed: such a byte would be negative there and the
        // comparison would never be true.
        if (static_cast<unsigned char>(storedName[i]) >= 0x80)
            return true;
    }
    for (const char* prefix : kPrefixes) {
        const size_t n = std::strlen(prefix);
        if (length >= n && asciiEqualIgnoringCase(storedName, prefix, n))
            return true;
    }
    for (const char* suffix : kSuffixes) {
        const size_t n = std::strlen(suffix);
        // The length test comes first, so the pointer to the tail cannot land before the start of
        // a name shorter than the suffix.
        if (length >= n && asciiEqualIgnoringCase(storedName + length - n, suffix, n))
            return true;
    }
    return false;
}

RecordingName recogniseRecordingName(const QString& fileName)
{
    if (!hasRecordingAffix(fileName))
        return RecordingName();
    // The scheme is settled here once: a "cam" ... "tac" name with too few fields is refused, not
    // tried as a fixed-width name.
    if (fileName.startsWith(QLatin1String("cam")) && fileName.endsWith(QLatin1String("tac")))
        return readSplitFieldName(fileName);
    return readFixedWidthName(fileName);
}

QDate RecordingName::startDate() const
{
    return QDate(number(date.left(4)), number(date.mid(4, 2)), number(date.right(2)));
}

QTime RecordingName::startTime() const
{
    return QTime(number(time.left(2)), number(time.mid(2, 2)), number(time.right(2)), 0);
}

QDateTime RecordingName::startMoment() const
{
    const QDate day = startDate();
    const QTime clock = startTime();
    // QDateTime would read an invalid time as midnight; a bad time gives no moment at all.
    if (!day.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(day, clock, Qt::LocalTime);
}

bool RecordingName::plausibleDate() const
{
    if (!checkDate)
        return true;
    // Strings of eight digits sort in date order, so comparing text is enough: "20991231" passes
    // and "21000101" does not. The calendar itself is not consulted, so "20241399" passes here and
    // is only found invalid by startDate.
    return date != QLatin1String("00000000") && !(date > QLatin1String("21000000"));
}
