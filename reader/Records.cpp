// Helpers over the alarm table shared by the readers and the catalogue.
#include "reader/Records.h"

#include "reader/ByteReader.h"

// Decodes the alarm table one fixed-size record at a time and counts the leading records in use;
// record 2, for example, is read from byte 24, and an index past the end gives zeros.
AlarmRecord alarmRecordAt(const uint8_t* table, size_t i)
{
    AlarmRecord record{{0, 0, 0}};
    if (!table || i >= kAlarmRecordCount)
        return record;
    ByteReader in(table + i * kAlarmRecordSize, kAlarmRecordSize);
    for (uint32_t& v : record.values)
        v = in.u32();
    return record;
}

size_t alarmRecordsInUse(const uint8_t* table)
{
    if (!table)
        return 0;
    size_t count = 0;
    while (count < kAlarmRecordCount) {
        const AlarmRecord r = alarmRecordAt(table, count);
        // A third value of 0 does not end the count.
        if (r.values[0] == 0 || r.values[1] == 0)
            break;
        ++count;
    }
    return count;
}
