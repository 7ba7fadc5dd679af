// The readout beside the video: the GPS fix at the playback's moment in words and numbers (speed,
// heading with its compass point, position, the fix's UTC time and status), or "No GPS fix".
#pragma once

#include <QFrame>

struct GpsLatestFix;
struct GpsFix;
class QLabel;

class GpsReadout : public QFrame {
    Q_OBJECT

public:
    explicit GpsReadout(QWidget* parent = nullptr);

    // Shows the fix; one without a position shows "No GPS fix".
    void showFix(const GpsLatestFix& fix);
    void showFix(const GpsFix& fix, bool usable);
    void showNoFix();

    // The texts, in the language loaded and with the speed unit of the settings.
    static QString speedText(double kmh);
    static QString headingText(double degrees);
    // Latitude and longitude on two lines.
    static QString positionText(double latitude, double longitude);
    static QString timeText(const GpsFix& fix);
    static QString statusText(char status);
    // "N", "NE" ... "NW": the eight points of the compass, in the language loaded.
    static QString compassPoint(double degrees);

private:
    QLabel* addValue(const char* name, int row, int column, int span = 1);

    QLabel* none_ = nullptr;
    QLabel* speed_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* status_ = nullptr;
};
