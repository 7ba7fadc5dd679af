// The whole route of a recording as the map draws it, read from recordings written with known
// fixes: how many fixes, where the lines break (a fix without a lock, a fix at 0,0, a jump in
// space, a gap in time), the moments a click seeks to, the speed colours at the legend's bounds,
// and the script that hands it to the page; and the day's speed curve the speed graph draws from
// the same fixes.
#include "map/core/GpsRoute.h"
#include "map/core/DaySpeeds.h"
#include "map/core/GpsCoordinates.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kStartLat = 39.9087;
constexpr double kStartLon = 116.3975;
constexpr double kStepLat = 0.0001;  // about 11 m north a second

recwriter::GpsFix fixAt(int step, double kmh, char status = 'A')
{
    recwriter::GpsFix fix;
    fix.latitude = kStartLat + kStepLat * step;
    fix.longitude = kStartLon;
    fix.speedKmh = kmh;
    fix.course = 0;
    fix.status = status;
    return fix;
}

// A recording of one fix a second, the fixes in order; returns its first file.
QString writeRecording(const QTemporaryDir& dir, recwriter::Version version,
                       const std::vector<recwriter::GpsFix>& fixes)
{
    recwriter::RecordingSpec spec;
    spec.version = version;
    spec.seconds = int(fixes.size());
    spec.gps = true;
    spec.gpsFixes = fixes;
    for (recwriter::ChannelSpec& channel : spec.channels) {
        channel.width = 176;
        channel.height = 144;
        channel.frameRate = 5;
    }
    const QStringList paths = recwriter::recordingPaths(spec, dir.path(), "route");
    EXPECT_TRUE(recwriter::writeRecording(spec, paths));
    return paths.first();
}

// Each line as "first-last" fix index.
std::vector<std::string> linesOf(const GpsRoute& route)
{
    std::vector<std::string> lines;
    for (const std::vector<int>& line : route.lines())
        lines.push_back(std::to_string(line.front()) + "-" + std::to_string(line.back()));
    return lines;
}

// Drives 0-4, no lock at 5, drives 6-9, 0,0 at 10, drives 11-13, then 1 km further on 14-17.
std::vector<recwriter::GpsFix> brokenDrive()
{
    std::vector<recwriter::GpsFix> fixes;
    for (int i = 0; i < 18; ++i)
        fixes.push_back(fixAt(i < 14 ? i : i + 90, 10.0 + i));
    fixes[5].status = 'V';
    fixes[10].latitude = 0;
    fixes[10].longitude = 0;
    return fixes;
}

class GpsRouteTest : public ::testing::TestWithParam<recwriter::Version> {
protected:
    QTemporaryDir dir_;
};

TEST_P(GpsRouteTest, LinesBreakAtFixesWithoutPositionAndAtJumps)
{
    ASSERT_TRUE(dir_.isValid());
    const std::vector<recwriter::GpsFix> written = brokenDrive();
    const GpsRoute route = readRecordingRoute(writeRecording(dir_, GetParam(), written));
    ASSERT_EQ(route.fixes().size(), written.size()) << "one fix a second, each once";
    EXPECT_EQ(route.usableCount(), 16);
    EXPECT_FALSE(route.fixes()[5].usable) << "no lock";
    EXPECT_FALSE(route.fixes()[10].usable) << "0,0";
    EXPECT_EQ(linesOf(route), (std::vector<std::string>{"0-4", "6-9", "11-13", "14-17"}));
    for (int i = 0; i < int(written.size()); ++i) {
        EXPECT_EQ(route.fixes()[i].offsetMs, i * 1000) << i;
        EXPECT_NEAR(route.fixes()[i].fix.speedKmh, written[i].speedKmh, 0.05) << i;
    }
    EXPECT_NEAR(route.fixes()[3].fix.latitude, written[3].latitude, 1e-6);
}

// The curve as "second=km/h" per point and "|" per break.
std::vector<std::string> curveOf(const QVector<QPointF>& curve)
{
    std::vector<std::string> out;
    for (const QPointF& p : curve) {
        out.push_back(isDaySpeedBreak(p) ? std::string("|")
                                         : QString("%1=%2").arg(p.x()).arg(p.y(), 0, 'f', 1).toStdString());
    }
    return out;
}

// The speed graph's points of a recording starting at 01:00: one per fix at its second of the day
// with its speed, the curve broken at the fix without a lock and at the one at 0,0, and not at
// the jump in space (the speeds go on in time).
TEST_P(GpsRouteTest, DaySpeedsBreakAtFixesWithoutPosition)
{
    ASSERT_TRUE(dir_.isValid());
    const GpsRoute route = readRecordingRoute(writeRecording(dir_, GetParam(), brokenDrive()));
    QVector<QPointF> curve;
    appendDaySpeeds(route, 3600, curve);
    std::vector<std::string> expected;
    for (int i = 0; i < 18; ++i) {
        if (i == 5 || i == 10)
            expected.push_back("|");
        else
            expected.push_back(std::to_string(3600 + i) + "=" + std::to_string(10 + i) + ".0");
    }
    EXPECT_EQ(curveOf(curve), expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, GpsRouteTest,
                         ::testing::Values(recwriter::Version::V502, recwriter::Version::V730),
                         [](const ::testing::TestParamInfo<recwriter::Version>& info) {
                             return info.param == recwriter::Version::V502 ? std::string("TextRecords")
                                                                           : std::string("PackedRecords");
                         });

// The fixes of a drive north, one every `everyMs`.
std::vector<RouteFix> driveEvery(int count, int64_t everyMs, double metresEach)
{
    std::vector<RouteFix> fixes;
    for (int i = 0; i < count; ++i) {
        RouteFix f;
        f.offsetMs = i * everyMs;
        f.timestampMs = 1000000 + f.offsetMs;
        f.fix.latitude = kStartLat + metresEach * i / 111195.0;
        f.fix.longitude = kStartLon;
        f.fix.status = 'A';
        f.usable = true;
        fixes.push_back(f);
    }
    return fixes;
}

TEST(GpsRouteLines, NoLineJoinsFixesMoreThanTenSecondsOrTwoHundredMetresApart)
{
    struct Case {
        int64_t everyMs;
        double metresEach;
        size_t lines;
    };
    for (const Case& c :
         {Case{10000, 50, 1}, Case{10001, 50, 0}, Case{1000, 199, 1}, Case{1000, 201, 0}, Case{500, 10, 1}}) {
        SCOPED_TRACE(std::to_string(c.everyMs) + " ms, " + std::to_string(c.metresEach) + " m");
        const GpsRoute route(driveEvery(4, c.everyMs, c.metresEach));
        EXPECT_EQ(route.lines().size(), c.lines);
    }
    // A gap in the middle: two lines; the moment inside the gap belongs to the fix before it.
    std::vector<RouteFix> fixes = driveEvery(6, 1000, 10);
    for (int i = 3; i < 6; ++i) {
        fixes[i].offsetMs += 30000;
        fixes[i].timestampMs += 30000;
    }
    const GpsRoute route(fixes);
    EXPECT_EQ(linesOf(route), (std::vector<std::string>{"0-2", "3-5"}));
    EXPECT_EQ(route.fixAt(-500), 0);
    EXPECT_EQ(route.fixAt(2999), 2);
    EXPECT_EQ(route.fixAt(20000), 2);
    EXPECT_EQ(route.fixAt(33000), 3);
    EXPECT_EQ(route.fixAtTimestamp(1000000 + 35500), 5);
}

TEST(GpsRouteColours, SpeedsAtTheLegendsBoundsTakeTheBandTheyOpen)
{
    const double below = std::nextafter(20.0, 0.0);
    const struct {
        double kmh;
        int band;
    } cases[] = {{-3, 0},    {0, 0},  {below, 0}, {20, 1},
                 {39.99, 1}, {40, 2}, {59.9, 2},  {60, 3},
                 {89.99, 3}, {90, 4}, {250, 4},   {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(speedBand(c.kmh), c.band) << c.kmh;
        if (c.band > 0 && c.kmh == kSpeedBands[c.band].fromKmh) {
            EXPECT_NE(QString(kSpeedBands[c.band].colour), QString(kSpeedBands[c.band - 1].colour));
        }
    }
}

// The page gets one entry per fix (null for those without a position) at the map's coordinates,
// with its speed band, and the lines by their first and last fix.
TEST(GpsRouteScript, CarriesEveryFixInThePagesCoordinatesWithItsBand)
{
    std::vector<RouteFix> fixes = driveEvery(5, 1000, 20);
    fixes[1].fix.speedKmh = 40;
    fixes[2].usable = false;
    fixes[3].fix.speedKmh = 95.5;
    RouteTexts texts;
    texts.legendTitle = "Speed";
    texts.unit = "km/h";
    const QString script = showRouteScript(GpsRoute(fixes), 0, texts, true);
    ASSERT_TRUE(script.startsWith("showRoute({pts:[")) << script.left(40).toStdString();
    const QRegularExpression point(R"(\[(-?[0-9.]+),(-?[0-9.]+),([0-9.]+),(-?[0-9]+),([0-9])\])");
    QStringList bands;
    QRegularExpressionMatchIterator it = point.globalMatch(script);
    QStringList positions;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        positions << m.captured(1) + "," + m.captured(2);
        bands << m.captured(5);
    }
    EXPECT_EQ(bands, (QStringList{"0", "2", "4", "0"}));
    const LatLon bd = mapPosition({fixes[0].fix.latitude, fixes[0].fix.longitude}, 0);
    EXPECT_EQ(positions.first(),
              QString::number(bd.longitude, 'f', 6) + "," + QString::number(bd.latitude, 'f', 6));
    EXPECT_TRUE(script.contains("null")) << "the fix without a position keeps its place";
    EXPECT_TRUE(script.contains("lines:[[0,1],[3,4]]"));
    EXPECT_TRUE(script.contains("fit:true"));
}

TEST(GpsRouteReading, StopsWhenAskedAndRefusesWhatIsNoRecording)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeRecording(dir, recwriter::Version::V502, brokenDrive());
    std::atomic<bool> stop{true};
    EXPECT_TRUE(readRecordingRoute(file, &stop).fixes().empty());
    const QString junk = dir.filePath("junk.264");
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(4096, 'x'));
    out.close();
    EXPECT_TRUE(readRecordingRoute(junk).fixes().empty());
    EXPECT_TRUE(readRecordingRoute(dir.filePath("missing.264")).isEmpty());
}

}  // namespace

namespace {

// Speeds of a route from fixes given as (offset in seconds, km/h), a negative speed for a fix
// without a position.
GpsRoute speedRoute(const std::vector<std::pair<double, double>>& points)
{
    std::vector<RouteFix> fixes = driveEvery(int(points.size()), 1000, 5);
    for (size_t i = 0; i < points.size(); ++i) {
        fixes[i].offsetMs = int64_t(points[i].first * 1000);
        fixes[i].fix.speedKmh = points[i].second;
        fixes[i].usable = points[i].second >= 0;
    }
    return GpsRoute(fixes);
}

}  // namespace

// Across a day: a gap of more than ten seconds breaks the curve (ten do not), a new recording
// breaks it, and a recording that overlaps the one before adds only what comes after it.
TEST(DaySpeeds, BreakAtGapsAndBetweenRecordingsAndKeepTheOrderOfTime)
{
    QVector<QPointF> curve;
    appendDaySpeeds(speedRoute({{0, 30}, {10, 31}, {20.5, 32}, {21.5, -1}, {22.5, 33}}), 100, curve);
    EXPECT_EQ(curveOf(curve),
              (std::vector<std::string>{"100=30.0", "110=31.0", "|", "120.5=32.0", "|", "122.5=33.0"}));
    appendDaySpeeds(speedRoute({{0, 50}, {1, 51}}), 200, curve);
    appendDaySpeeds(speedRoute({{0, 60}, {1, 61}, {2, 62}}), 200, curve);
    const std::vector<std::string> all = curveOf(curve);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 6, all.end()),
              (std::vector<std::string>{"|", "200=50.0", "201=51.0", "|", "202=62.0"}));
    for (int i = 1; i < curve.size(); ++i)
        EXPECT_GE(curve[i].x(), curve[i - 1].x()) << i;
}
