// The GPS readout: a small grid of value labels above the map.
#include "app/GpsReadout.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"
#include "playback/GpsLatestFix.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QTime>

#include <cmath>

namespace {

const char* const kForm = "FORM_MAP";
constexpr double kKmPerMile = 1.609344;

// The English wording goes along as UTF-8, since some of these texts hold a degree sign. Nothing
// is kept between calls, so each text is looked up afresh when a fix is shown.
QString text(const char* key, const char* english)
{
    return QUiLanguage::instance()->text(key, QString::fromUtf8(english), kForm);
}

}  // namespace

GpsReadout::GpsReadout(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("widGpsReadout"));
    // As high as its lines: the map takes the rest of the pane.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Constructed on this, the grid becomes the frame's layout at once; addValue casts layout() to
    // it, so it has to exist before the first label is added.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 3, 6, 3);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(1);
    // Shares row 0 with the speed and the heading: showNoFix and showFix keep either this label or
    // the five values visible, not both.
    none_ = addValue("valGpsNone", 0, 0, 2);
    speed_ = addValue("valGpsSpeed", 0, 0);
    heading_ = addValue("valGpsHeading", 0, 1);
    position_ = addValue("valGpsPosition", 1, 0, 2);
    time_ = addValue("valGpsTime", 2, 0, 2);
    status_ = addValue("valGpsStatus", 3, 0, 2);
    QFont large = speed_->font();
    large.setBold(true);
    speed_->setFont(large);
    // Runs last because it dereferences all six labels.
    showNoFix();
}

QLabel* GpsReadout::addValue(const char* name, int row, int column, int span)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    static_cast<QGridLayout*>(layout())->addWidget(label, row, column, 1, span);
    return label;
}

void GpsReadout::showNoFix()
{
    none_->setText(text("GPS_NOFIX", "No GPS fix"));
    none_->show();
    for (QLabel* label : {speed_, heading_, position_, time_, status_})
        label->hide();
}

// Takes the plain fix, whereas the map's car is placed from the latitude, longitude and speed held
// beside it.
void GpsReadout::showFix(const GpsLatestFix& fix)
{
    showFix(fix.plain, fix.usable);
}

// The caller decides through usable whether there is a position; the fix's own status letter is
// only displayed.
void GpsReadout::showFix(const GpsFix& fix, bool usable)
{
    if (!usable) {
        showNoFix();
        return;
    }
    none_->hide();
    speed_->setText(speedText(fix.speedKmh));
    heading_->setText(headingText(fix.course));
    position_->setText(positionText(fix.latitude, fix.longitude));
    time_->setText(timeText(fix));
    status_->setText(statusText(fix.status));
    for (QLabel* label : {speed_, heading_, position_, time_, status_})
        label->show();
}

QString GpsReadout::speedText(double kmh)
{
    if (!std::isfinite(kmh))
        kmh = 0;
    // Read at each call, so a changed unit shows with the next fix. 100 km/h gives 62.1 mph.
    if (appSettings().SpeedMph)
        return text("SPEED_MPH", "%1 mph").arg(QLocale().toString(kmh / kKmPerMile, 'f', 1));
    return text("SPEED_KMH", "%1 km/h").arg(QLocale().toString(kmh, 'f', 1));
}

QString GpsReadout::compassPoint(double degrees)
{
    static const char* const keys[] = {"COMPASS_N", "COMPASS_NE", "COMPASS_E", "COMPASS_SE",
                                       "COMPASS_S", "COMPASS_SW", "COMPASS_W", "COMPASS_NW"};
    static const char* const english[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // The second fmod brings negative courses into 0 to 360: -90 becomes 270.
    const double turned = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    // Each point covers 45 degrees centred on it, hence the half sector added. 270 gives 292.5 /
    // 45 = 6.5, so index 6, W; 350 gives 8.3, and the modulo takes index 8 back to N.
    const int point = int(std::floor((turned + 22.5) / 45.0)) % 8;
    return text(keys[point], english[point]);
}

QString GpsReadout::headingText(double degrees)
{
    // Must come before compassPoint, which converts to int without a check of its own.
    if (!std::isfinite(degrees))
        degrees = 0;
    const double turned = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    // Rounding can reach 360, so 359.7 is shown as 0.
    return text("HEADING", "Heading %1° %2")
        .arg(QString::number(std::lround(turned) % 360), compassPoint(turned));
}

QString GpsReadout::positionText(double latitude, double longitude)
{
    // The letter carries the sign and the number is printed without it: -33.5 reads 33.50000° S.
    // Zero counts as north and east.
    const QString lat = latitude < 0 ? text("LAT_S", "%1° S") : text("LAT_N", "%1° N");
    const QString lon = longitude < 0 ? text("LON_W", "%1° W") : text("LON_E", "%1° E");
    // Latitude above longitude: the pane beside the video is narrow.
    return lat.arg(QString::number(std::fabs(latitude), 'f', 5)) + QLatin1Char('\n') +
        lon.arg(QString::number(std::fabs(longitude), 'f', 5));
}

QString GpsReadout::timeText(const GpsFix& fix)
{
    const QDate date(fix.year, fix.month, fix.day);
    const QTime time(fix.hour, fix.minute, fix.second);
    // An impossible date or time, such as month 0, is treated like a missing one.
    if (!fix.hasTime || !date.isValid() || !time.isValid())
        return text("TIME_NONE", "No time recorded");
    return text("TIME_UTC", "%1 UTC")
        .arg(date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
             time.toString(QStringLiteral("hh:mm:ss")));
}

QString GpsReadout::statusText(char status)
{
    if (status == 'A' || status == 'a')
        return text("STATUS_VALID", "Fix valid (A)");
    if (status == 'V' || status == 'v')
        return text("STATUS_INVALID", "No fix (V)");
    // Any other character, a zero one included, ends here.
    return text("STATUS_NONE", "Status not recorded");
}
