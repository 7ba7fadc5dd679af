// QFileReaderV502: version 0x502 of the multi-channel format, which adds the alarm table after
// the second indexes; the base of 0x503, 0x510 and 0x600.
#pragma once

#include "reader/QFileReaderV501.h"

class QFileReaderV502 : public QFileReaderV501 {
public:
    explicit QFileReaderV502(int channel);

protected:
    uint32_t fileVersion() const override;
    bool hasAlarmArea() const override;
    bool readsAlarmTable() const override;
    bool logsFrameTypes() const override;
    bool setsNameFromHeader() const override;
};
