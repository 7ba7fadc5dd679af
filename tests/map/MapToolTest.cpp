// `vexa gps` and `vexa mappage` as a user runs them: GPX checked against the GPX 1.1 schema with
// xmllint, CSV values against the coordinate functions, GeoJSON and KML read back, recordings
// without GPS, with packed GPS records (no time), with southern and western fixes, and files
// that are no recording; map pages with the options and settings given, hostile ones included.
#include "map/core/GpsCoordinates.h"
#include "support/VexaRun.h"
#include "tools/recwriter/RecordingWriter.h"

#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

using testsupport::VexaRun;

// The tool (or a copy of it), its readers' diagnostic lines left out.
VexaRun vexaAt(const QString& program, const QStringList& arguments)
{
    testsupport::VexaOptions options;
    options.program = program;
    // Turns off the debug messages of Qt's default category alone; the tests below match the
    // tool's own lines in err.
    options.environment = {{"QT_LOGGING_RULES", "default.debug=false"}};
    return testsupport::runVexa(arguments, options);
}

VexaRun vexa(const QStringList& arguments)
{
    return vexaAt(testsupport::vexaPath(), arguments);
}

// Whether xmllint accepts the document against the schema (or, without one, as well-formed XML).
bool xmllintAccepts(const QByteArray& document, const QString& schema, QString* messages)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("doc.xml"));
    // A short write counts as a failure too; messages is then left as the caller had it.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return false;
    // Closing flushes the buffered bytes, which xmllint, a process of its own, could otherwise
    // miss.
    file.close();
    QStringList arguments{"--noout"};
    if (!schema.isEmpty())
        arguments << "--schema" << schema;
    QProcess lint;
    lint.start("xmllint", arguments << file.fileName());
    lint.waitForFinished(60000);
    *messages = QString::fromUtf8(lint.readAllStandardError());
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

const QString kSchema = QStringLiteral(VEXA_GPX_SCHEMA);

recwriter::GpsFix fixAt(double lat, double lon, double kmh, int second)
{
    recwriter::GpsFix fix;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.speedKmh = kmh;
    // Only the second varies, so it has to be 0 to 59 for a valid time. UTC makes
    // toString(Qt::ISODate) end in "Z", which the GPX test compares with the tool's text.
    fix.time = QDateTime(QDate(2026, 12, 14), QTime(0, 30, second), Qt::UTC);
    return fix;
}

// Googletest makes a new fixture object for each test, so each has its own folder and counter, and
// the recordings go when the folder object is destroyed.
class GpsToolTest : public ::testing::Test {
protected:
    QString write(recwriter::Version version, bool gps, const std::vector<recwriter::GpsFix>& fixes = {})
    {
        recwriter::RecordingSpec spec;
        spec.version = version;
        // As many seconds as kFixes has entries, at one fix a second, so the tests can expect
        // kFixes.size() points.
        spec.seconds = 4;
        spec.gps = gps;
        spec.gpsFixes = fixes;
        // The counter gives rec1, rec2 and so on, so a test that writes two recordings does not
        // overwrite the first.
        const QStringList paths =
            recwriter::recordingPaths(spec, dir_.path(), QString("rec%1").arg(++count_));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(recwriter::writeRecording(spec, paths));
        return paths.first();
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

// One fix each with a southern latitude (index 1) and a western longitude (index 2), between two
// that are north and east. The tests below pick output lines by these indexes and compare literal
// coordinates, so a new order or value has to be followed there.
const std::vector<recwriter::GpsFix> kFixes = {
    fixAt(31.2304, 121.4737, 12.5, 0), fixAt(-33.8568, 151.2153, 0, 1), fixAt(51.5007, -0.1246, 48, 2),
    fixAt(39.9087, 116.3975, 60.5, 3)};

TEST_F(GpsToolTest, GpxValidatesAgainstTheSchemaWithEveryFixInOrder)
{
    const QString file = write(recwriter::Version::V502, true, kFixes);
    const VexaRun run = vexa({"gps", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QString messages;
    EXPECT_TRUE(xmllintAccepts(run.out, kSchema, &messages)) << messages.toStdString();
    // The second argument turns on namespace processing, without which elementsByTagNameNS finds
    // nothing.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(run.out, true));
    const QDomNodeList points = document.elementsByTagNameNS("http://www.topografix.com/GPX/1/1", "trkpt");
    // Fatal, because the loop indexes kFixes by the number of points found.
    ASSERT_EQ(points.size(), int(kFixes.size()));
    for (int i = 0; i < points.size(); ++i) {
        const QDomElement point = points.at(i).toElement();
        // A millionth of a degree is about 0.1 m of latitude, which leaves room for the rounding
        // of the stored form.
        EXPECT_NEAR(point.attribute("lat").toDouble(), kFixes[i].latitude, 1e-6) << i;
        EXPECT_NEAR(point.attribute("lon").toDouble(), kFixes[i].longitude, 1e-6) << i;
        EXPECT_EQ(point.firstChildElement("time").text(), kFixes[i].time.toString(Qt::ISODate)) << i;
        // Half of the tenth to which speeds are written.
        EXPECT_NEAR(point.firstChildElement("extensions").firstChildElement("speed").text().toDouble(),
                    kFixes[i].speedKmh, 0.05);
    }
}

TEST_F(GpsToolTest, CsvCarriesTheShiftedPositionsOfTheCoordinateFunctions)
{
    const QString file = write(recwriter::Version::V710, true, kFixes);
    const VexaRun run = vexa({"gps", "--format", "csv", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Without trimmed() the newline at the end would add an empty last entry; four fixes give five
    // lines with the header.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), int(kFixes.size()) + 1);
    EXPECT_EQ(
        lines[0],
        "time,latitude,longitude,speed_kmh,gcj02_latitude,gcj02_longitude,bd09_latitude,bd09_longitude");
    for (size_t i = 0; i < kFixes.size(); ++i) {
        const QList<QByteArray> f = lines[int(i) + 1].split(',');
        ASSERT_EQ(f.size(), 8);
        // The shifted positions are computed from the printed WGS-84 values, not from kFixes. The
        // rounding in the recording thus stays out of the comparison, and the tolerance can be
        // 1e-8 instead of 1e-6.
        const LatLon wgs{f[1].toDouble(), f[2].toDouble()};
        EXPECT_NEAR(wgs.latitude, kFixes[i].latitude, 1e-6);
        EXPECT_NEAR(wgs.longitude, kFixes[i].longitude, 1e-6);
        const LatLon gcj = wgs84ToGcj02(wgs);
        const LatLon bd = gcj02ToBd09(gcj);
        EXPECT_NEAR(f[4].toDouble(), gcj.latitude, 1e-8);
        EXPECT_NEAR(f[5].toDouble(), gcj.longitude, 1e-8);
        EXPECT_NEAR(f[6].toDouble(), bd.latitude, 1e-8);
        EXPECT_NEAR(f[7].toDouble(), bd.longitude, 1e-8);
    }
    EXPECT_TRUE(lines[2].startsWith("2026-12-14T00:30:01Z,-33.8568")) << "south is negative";
    // The third fix; column 2 is the longitude.
    EXPECT_TRUE(lines[3].split(',')[2].startsWith("-0.1246")) << "west is negative";
}

TEST_F(GpsToolTest, GeoJsonAndKmlHoldTheTrackAndEachFix)
{
    const QString file = write(recwriter::Version::V502, true, kFixes);
    const VexaRun json = vexa({"gps", "--format", "geojson", file});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonObject collection = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(collection["type"].toString(), "FeatureCollection");
    const QJsonArray features = collection["features"].toArray();
    // The track as one line feature comes first, then a point feature for each fix: 5 for four
    // fixes.
    ASSERT_EQ(features.size(), int(kFixes.size()) + 1);
    const QJsonArray line = features[0].toObject()["geometry"].toObject()["coordinates"].toArray();
    ASSERT_EQ(line.size(), int(kFixes.size()));
    // Index 2 is the western fix. GeoJSON puts longitude before latitude, so a swapped pair would
    // show 51.5007 here.
    EXPECT_NEAR(line[2].toArray()[0].toDouble(), -0.1246, 1e-6) << "longitude first";
    // Feature 0 is the track, so feature 1 is the first fix.
    EXPECT_EQ(features[1].toObject()["properties"].toObject()["time"].toString(), "2026-12-14T00:30:00Z");
    EXPECT_DOUBLE_EQ(features[1].toObject()["properties"].toObject()["speed_kmh"].toDouble(), 12.5);

    const VexaRun kml = vexa({"gps", "--format", "kml", file});
    ASSERT_EQ(kml.exitCode, 0);
    QString messages;
    // An empty schema name asks for well-formed XML only.
    EXPECT_TRUE(xmllintAccepts(kml.out, QString(), &messages)) << messages.toStdString();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(kml.out, true));
    EXPECT_EQ(document.elementsByTagNameNS("http://www.opengis.net/kml/2.2", "Placemark").size(),
              int(kFixes.size()) + 1);
    // KML coordinates are longitude, latitude, altitude; the altitude is written as 0 and the
    // degrees with eight decimals.
    EXPECT_TRUE(document.elementsByTagName("LineString")
                    .at(0)
                    .toElement()
                    .text()
                    .contains("-0.12460000,51.50070000,0"));
}

TEST_F(GpsToolTest, PackedRecordsWithoutTimeAndRecordingsWithoutGps)
{
    // V730 stores the packed record, which has no time.
    const VexaRun packed = vexa({"gps", write(recwriter::Version::V730, true, kFixes)});
    ASSERT_EQ(packed.exitCode, 0) << packed.err.toStdString();
    QString messages;
    EXPECT_TRUE(xmllintAccepts(packed.out, kSchema, &messages)) << messages.toStdString();
    // The points are kept although they have no time; the element is left out and not written
    // empty, as the next check shows.
    EXPECT_EQ(packed.out.count("<trkpt "), int(kFixes.size()));
    EXPECT_EQ(packed.out.count("<time>"), 0);

    const QString silent = write(recwriter::Version::V502, false);
    for (const char* format : {"gpx", "csv", "geojson", "kml"}) {
        const VexaRun run = vexa({"gps", "--format", format, silent});
        // A recording without fixes is no error: the exit code is 0, the remark goes to stderr,
        // and stdout still holds a valid document of the format.
        EXPECT_EQ(run.exitCode, 0) << format;
        EXPECT_TRUE(run.err.contains("no GPS fixes in " + silent.toUtf8())) << format;
        if (QByteArray(format) == "gpx") {
            EXPECT_TRUE(xmllintAccepts(run.out, kSchema, &messages)) << messages.toStdString();
        } else if (QByteArray(format) == "kml") {
            EXPECT_TRUE(xmllintAccepts(run.out, QString(), &messages)) << messages.toStdString();
        } else if (QByteArray(format) == "geojson") {
            // The track feature is missing as well: 0 features, not 1.
            EXPECT_EQ(QJsonDocument::fromJson(run.out).object()["features"].toArray().size(), 0);
        } else {
            EXPECT_EQ(run.out.count('\n'), 1) << "the header line alone";
        }
    }
}

// Fixes that stand for no position, among good ones, in each stored form: each is left out of
// every format, and stderr counts them by kind.
recwriter::GpsFix faultyFix(char status, double lat, double lon)
{
    recwriter::GpsFix fix = fixAt(lat, lon, 20, 0);
    fix.status = status;
    // An invalid QDateTime, so the fix brings no time of its own.
    fix.time = QDateTime();
    return fix;
}

// A latitude the writer stores as "31x3.8240": no number.
constexpr double kGarbledLatitude = 11.1111;

recwriter::FrameSource withGarbledLatitude(const recwriter::RecordingSpec& spec)
{
    // Captured by value below, because the returned source is called after this function has
    // ended.
    recwriter::FrameSource synthetic = recwriter::syntheticSource(spec);
    return [synthetic](recwriter::Frame& frame) {
        if (!synthetic(frame))
            return false;
        // Comparing doubles with == works here because the latitude is the constant itself, handed
        // on without arithmetic.
        if (frame.type == recwriter::FrameGps && frame.hasFix && frame.fix.latitude == kGarbledLatitude) {
            frame.payload = recwriter::encodeTextGps(frame.fix);
            // Nine characters for nine, so the length of the text record and the place of the
            // fields after it stay the same.
            frame.payload.replace(18, 9, "31x3.8240");
            // Marks the frame as one with a ready payload and no fix to encode, so that the
            // garbled text reaches the file in the versions that store packed records too.
            frame.hasFix = false;
        }
        return true;
    };
}

TEST_F(GpsToolTest, FixesWithoutAPositionAreLeftOutOfEveryFormat)
{
    // Four bad fixes among three good ones. The first has status 'V' and also lies at 0,0: it is
    // counted as without a lock, so the status decides before the position does. That gives 2
    // without a lock (the first and third), 1 at 0,0 (the fourth) and 1 unreadable (the sixth).
    const std::vector<recwriter::GpsFix> fixes = {
        faultyFix('V', 0, 0),
        kFixes[0],
        faultyFix('V', 31.2305, 121.4738),
        faultyFix('A', 0, 0),
        kFixes[1],
        faultyFix('A', kGarbledLatitude, 121.4737),
        kFixes[2],
    };
    // V730 stores the packed record, except for the garbled fix, which goes in as text.
    const recwriter::Version versions[] = {recwriter::Version::V502, recwriter::Version::V710,
                                           recwriter::Version::V730};
    for (const recwriter::Version version : versions) {
        recwriter::RecordingSpec spec;
        spec.version = version;
        // One second per fix, 7 in all, so that each of them gets into the recording.
        spec.seconds = int(fixes.size());
        spec.gps = true;
        spec.gpsFixes = fixes;
        const QStringList paths =
            recwriter::recordingPaths(spec, dir_.path(), QString("faulty%1").arg(++count_));
        ASSERT_TRUE(recwriter::writeRecording(spec, paths, withGarbledLatitude(spec)));
        for (const char* format : {"gpx", "csv", "geojson", "kml"}) {
            SCOPED_TRACE(std::string(format) + " " + paths.first().toStdString());
            const VexaRun run = vexa({"gps", "--format", format, paths.first()});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(
                "4 GPS fixes left out: 2 without a lock, 1 with an unreadable position, 1 at 0,0"))
                << run.err.toStdString();
            // The zero position as the formats would spell it: a bare comma in CSV and KML, a
            // comma and a space in GeoJSON, quoted attributes in GPX.
            EXPECT_FALSE(run.out.contains("0.00000000,0.00000000"));
            EXPECT_FALSE(run.out.contains("0.00000000, 0.00000000"));
            EXPECT_FALSE(run.out.contains("\"0.00000000\""));
            // This fix has a plausible position and is dropped for its status alone. The good fix
            // nearby has latitude 31.2304, so the text cannot match that one by accident.
            EXPECT_FALSE(run.out.contains("31.23050000")) << "the fix without a lock";
            // The last good fix, which shows that the checks above did not pass on an empty
            // document and that reading went on after the bad ones.
            EXPECT_TRUE(run.out.contains("51.50070000"));
        }
        const VexaRun gpx = vexa({"gps", paths.first()});
        // 7 fixes less 4 left out.
        EXPECT_EQ(gpx.out.count("<trkpt "), 3);
    }
}

// GeoJSON numbers read as in the other formats (8 decimals, speed in tenths), and a vehicle name
// with bytes that are not UTF-8 comes out as U+FFFD in valid UTF-8 that jq and xmllint accept,
// in every document and in vexa info's JSON.
TEST_F(GpsToolTest, DocumentsAreValidUtf8WithTheOtherFormatsNumbers)
{
    recwriter::RecordingSpec spec;
    spec.version = recwriter::Version::V502;
    spec.seconds = 2;
    spec.gps = true;
    // 31.1, 31.2 and 0.3 have no exact binary form, so a number printed at full precision would
    // show up as something like 31.100000000000001.
    spec.gpsFixes = {fixAt(31.1, 121.1, 31.1, 0), fixAt(31.2, 121.2, 0.3, 1)};
    // The hyphen also ends the last hex escape; a digit straight after it would be read as part of
    // the escape.
    spec.text = QByteArray("\xBE\xA9\xA5\xFF-12345");
    const QStringList paths = recwriter::recordingPaths(spec, dir_.path(), "named");
    ASSERT_TRUE(recwriter::writeRecording(spec, paths));

    const VexaRun json = vexa({"gps", "--format", "geojson", paths.first()});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    // The brackets and, below, the closing brace are part of the text searched for, so further
    // digits would fail the check.
    EXPECT_TRUE(json.out.contains("[121.10000000, 31.10000000]")) << json.out.toStdString();
    EXPECT_TRUE(json.out.contains("\"speed_kmh\": 31.1}")) << json.out.toStdString();
    EXPECT_FALSE(json.out.contains("\\ud")) << "no surrogate escapes";
    const QByteArray replacement = "\xEF\xBF\xBD";
    // Each of the four bad bytes becomes a replacement character of its own, and the ASCII rest of
    // the name is unchanged.
    EXPECT_TRUE(json.out.contains(replacement + replacement + replacement + replacement + "-12345"))
        << json.out.toStdString();
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(json.out.constData(), json.out.size(), &state);
    // A U+FFFD that is properly encoded in the input is not counted here, only malformed bytes
    // are, so the replacements do not disturb this check.
    EXPECT_EQ(state.invalidChars, 0);
    QProcess jq;
    // With -r jq prints the string without JSON quotes and adds a newline, hence the "\n" in the
    // expected text. Feature 0 is the track, which carries the vehicle name.
    jq.start("jq", {"-r", ".features[0].properties.name"});
    jq.write(json.out);
    // Ends jq's standard input; without it jq would wait for more and not exit.
    jq.closeWriteChannel();
    ASSERT_TRUE(jq.waitForFinished(60000));
    EXPECT_EQ(jq.exitCode(), 0) << jq.readAllStandardError().toStdString();
    EXPECT_EQ(jq.readAllStandardOutput(), replacement + replacement + replacement + replacement + "-12345\n");

    // The other text the tool writes of a recording: vexa info's JSON.
    const VexaRun info = vexa({"info", paths.first()});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    // The info JSON is compact, with no space after the colon, unlike the GeoJSON above.
    EXPECT_TRUE(
        info.out.contains("\"name\":\"" + replacement + replacement + replacement + replacement + "-12345\""))
        << info.out.toStdString();

    // CSV is not in this list because its columns have no place for the name.
    for (const char* format : {"gpx", "kml"}) {
        const VexaRun xml = vexa({"gps", "--format", format, paths.first()});
        ASSERT_EQ(xml.exitCode, 0) << format;
        QString messages;
        EXPECT_TRUE(xmllintAccepts(xml.out, QString(), &messages)) << format << messages.toStdString();
        EXPECT_TRUE(xml.out.contains(replacement + replacement + replacement + replacement + "-12345"))
            << format;
    }
}

TEST_F(GpsToolTest, RefusalsAndUsage)
{
    QFile text(dir_.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a recording at all");
    text.close();
    const VexaRun refused = vexa({"gps", text.fileName()});
    // Exit code 1 is for a file that cannot be used, 2 below for a wrong command line.
    EXPECT_EQ(refused.exitCode, 1);
    // Only the fixed start and the file name are compared; what follows the last colon may be
    // worded freely.
    EXPECT_TRUE(refused.err.startsWith("not a recording: " + text.fileName().toUtf8() + ": "))
        << "then the reason: " << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    // The file is no recording either, so 2 and not 1 shows that the options are judged before the
    // file is.
    EXPECT_EQ(vexa({"gps", "--format", "shp", text.fileName()}).exitCode, 2);
    EXPECT_EQ(vexa({"gps"}).exitCode, 2);
    EXPECT_EQ(vexa({"gps", "--channel", "-1", text.fileName()}).exitCode, 2);
}

// The tool reads vexa.ini beside itself: a copy in a folder of the test's own has the settings
// file the test writes there, or none.
class MapPageToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool_ = dir_.filePath("vexa");
        // QFile::copy keeps the permissions, so the copy can be run. A fatal failure in SetUp
        // makes googletest skip the test body.
        ASSERT_TRUE(QFile::copy(testsupport::vexaPath(), tool_));
    }

    VexaRun run(const QStringList& arguments) const
    {
        // The subcommand goes in front, so the tests list only the options after it.
        return vexaAt(tool_, QStringList{"mappage"} + arguments);
    }

    QTemporaryDir dir_;
    QString tool_;
};

TEST_F(MapPageToolTest, PrintsTheMainWindowsPageWithTheOptionsGiven)
{
    const VexaRun page = run({});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
    // There is no vexa.ini in the folder yet, so this is the address built from the defaults. The
    // ampersand is written as &amp; because it stands in an HTML attribute.
    EXPECT_TRUE(
        page.out.contains("<script type=\"text/javascript\" src=\"https://api.map.baidu.com/api?v=3.0&amp;ak="
                          "Qm7TnaRe2LbWcx9PzUd4KsHy\"></script>"));
    EXPECT_TRUE(page.out.contains("  map.addControl(new BMap.NavigationControl("));
    EXPECT_TRUE(page.out.contains("    receiveData('point', e.point.lng + ',' + e.point.lat);"));
    // The page has CRLF line ends, which a comparison of its end has to include.
    EXPECT_TRUE(page.out.endsWith("</script>\r\n</html>"));
    // Three options at once: --local replaces the API address by map_load.js, --flag changes the
    // namespace in front of Point, and --center supplies the coordinates; the zoom level stays 16.
    const VexaRun changed = run({"--flag", "BMapGL", "--local", "--center", "116.4,39.9"});
    ASSERT_EQ(changed.exitCode, 0);
    EXPECT_TRUE(changed.out.contains("<script type=\"text/javascript\" src=\"map_load.js\"></script>"));
    EXPECT_TRUE(changed.out.contains("  var point = new BMapGL.Point(116.4,39.9);"));
    EXPECT_TRUE(changed.out.contains("  map.centerAndZoom(point, 16);"));
    const VexaRun subway = run({"--type", "3", "--city", QString::fromUtf8("北京")});
    EXPECT_TRUE(subway.out.contains("api?type=subway&amp;v=3.0"));
    // Decoded first, so that the city is compared as text and not as bytes.
    EXPECT_TRUE(QString::fromUtf8(subway.out).contains(QString::fromUtf8("  var subwayCityName = '北京';")));
    const VexaRun osm = run({"--map", "osm"});
    EXPECT_TRUE(osm.out.contains("L.tileLayer('https://tile.openstreetmap.org/{z}/{x}/{y}.png'"));
    // An unknown provider and a type that is no number are both usage errors.
    EXPECT_EQ(run({"--map", "google"}).exitCode, 2);
    EXPECT_EQ(run({"--type", "x"}).exitCode, 2);
    // Reading the settings must not leave a file with defaults behind.
    EXPECT_FALSE(QFile::exists(dir_.filePath("vexa.ini"))) << "nothing is written";
}

TEST_F(MapPageToolTest, TheProvidersAndTheKeyComeFromTheSettingsFile)
{
    QFile settings(dir_.filePath("vexa.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Written as plain text, the way a user would edit it; QSettings reads keys under [General] as
    // keys without a group.
    settings.write(
        "[General]\nMapScriptServer=http://maps.example.test\nMapDeveloperSite=http://dev.example.test\n"
        "MapAccessKey=OwnKey0123456789abcdefgh\nMapTileServer=http://tiles.example.test/{z}/{x}/{y}.png\n");
    // The tool is a process of its own and reads the file from disk, so the text has to be flushed
    // before the first run.
    settings.close();
    const VexaRun page = run({});
    // One setting supplies the server of both the API script and, in the next check, the CurveLine
    // library.
    EXPECT_TRUE(
        page.out.contains("src=\"http://maps.example.test/api?v=3.0&amp;ak=OwnKey0123456789abcdefgh\""));
    EXPECT_TRUE(
        page.out.contains("src=\"http://maps.example.test/library/CurveLine/1.5/src/CurveLine.min.js\""));
    EXPECT_TRUE(page.out.contains("iconfile == 'http://dev.example.test/jsdemo/img/fox.gif'"));
    // No default address is left anywhere in the page, neither for scripts nor for images.
    EXPECT_FALSE(page.out.contains("baidu.com"));
    EXPECT_TRUE(
        run({"--map", "osm"}).out.contains("L.tileLayer('http://tiles.example.test/{z}/{x}/{y}.png'"));
}

// Hostile values of the options: a city of any text is written escaped; a namespace that is no
// JavaScript name and a centre that is not two numbers are refused with a message and nothing
// printed.
TEST_F(MapPageToolTest, HostileOptionsAreEscapedOrRefused)
{
    // Has both kinds of quote and a closing script tag. An HTML parser ends a script element at
    // "</script>" even inside a JavaScript string, so escaping the quotes would not be enough.
    const QString hostile = QStringLiteral("x'\"</script><script>window.pwned=1</script>");
    const VexaRun city = run({"--city", hostile});
    ASSERT_EQ(city.exitCode, 0) << city.err.toStdString();
    EXPECT_TRUE(city.out.contains("  map.centerAndZoom(\"x\\'\\\"\\u003c/script>\\u003cscript>window.pwned=1"
                                  "\\u003c/script>\", 16);"));
    const VexaRun subway = run({"--type", "3", "--city", hostile});
    // Here the string stands in single quotes, above in double ones; since both kinds are escaped,
    // the same text fits either.
    EXPECT_TRUE(subway.out.contains("  var subwayCityName = 'x\\'\\\"\\u003c/script>"));
    for (const VexaRun& page : {city, subway})
        EXPECT_FALSE(page.out.contains("<script>window.pwned"));
    // The first --flag value ends in a proper name and the first --center value begins with two
    // proper numbers, so a check of only a part of the text would let them through. The last row
    // has one number where two are needed.
    const struct {
        const char* option;
        QString value;
        const char* message;
    } refused[] = {
        {"--flag", "BMap.Map=function(){};BMap", "--flag takes the API's namespace"},
        {"--flag", hostile, "--flag takes the API's namespace"},
        {"--center", "1,2);window.pwned=1;(3", "--center takes LON,LAT"},
        {"--center", hostile, "--center takes LON,LAT"},
        {"--center", "121.5", "--center takes LON,LAT"},
    };
    for (const auto& r : refused) {
        const VexaRun page = run({r.option, r.value});
        EXPECT_EQ(page.exitCode, 2) << r.option << " " << r.value.toStdString();
        // The values are checked before any of the page is printed, so a refusal leaves no partial
        // page.
        EXPECT_TRUE(page.out.isEmpty());
        EXPECT_TRUE(page.err.contains(r.message)) << page.err.toStdString();
    }
    // A value that begins with a minus sign is still taken as the value of --center and not as
    // another option.
    const VexaRun osm = run({"--map", "osm", "--center", "-73.98,40.75"});
    EXPECT_TRUE(osm.out.contains("  map.setView(toLatLng('-73.98,40.75'), 16);"));
}

// Hostile settings: the provider addresses that are not plain web addresses are named on the
// error output and their defaults used; the access key goes into the API address percent-encoded.
TEST_F(MapPageToolTest, HostileSettingsGiveWayToTheDefaultsOrAreEncoded)
{
    // Begins as a well-formed web address and breaks out of the src attribute only later, so
    // looking at the scheme alone would accept it.
    const QString injected =
        QStringLiteral("http://127.0.0.1:9/x\"></script><script>window.pwned=1</script><script src=\"");
    {
        // The braces matter: QSettings writes its file at the latest when it is destroyed, and the
        // tool has to find it when it starts below.
        QSettings settings(dir_.filePath("vexa.ini"), QSettings::IniFormat);
        settings.setValue("MapScriptServer", injected);
        settings.setValue("MapDeveloperSite", "javascript:window.pwned=1");
        settings.setValue("MapTileServer", "file:///etc/{z}/{x}/{y}");
        settings.setValue("MapAccessKey", "K\"></script><script>window.pwned=1</script>&v=9");
    }
    const VexaRun page = run({});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
    // The server falls back to the default while the key is kept, encoded: the quote becomes %22,
    // ">" %3E, "&" %26 and "=" %3D. The "&v=9" at its end thus stays part of the ak value and does
    // not become a second v parameter.
    EXPECT_TRUE(page.out.contains(
        "src=\"https://api.map.baidu.com/api?v=3.0&amp;ak=K%22%3E%3C%2Fscript%3E%3Cscript%3Ewindow.pwned%3D1"
        "%3C%2Fscript%3E%26v%3D9\"></script>"));
    EXPECT_TRUE(page.out.contains("iconfile == 'https://lbsyun.baidu.com/jsdemo/img/fox.gif'"));
    // The encoded key still contains "pwned%3D1", which this text does not match; a raw copy of
    // any of the settings would.
    EXPECT_FALSE(page.out.contains("pwned=1"));
    EXPECT_FALSE(page.out.contains("127.0.0.1"));
    // The message names the setting, so a user can tell which line of vexa.ini was passed over.
    for (const char* key : {"MapScriptServer in ", "MapDeveloperSite in "})
        EXPECT_TRUE(page.err.contains(key)) << page.err.toStdString();
    // The tile server belongs to the OpenStreetMap page, so its fallback and its message are
    // looked for in this run.
    const VexaRun osm = run({"--map", "osm"});
    EXPECT_TRUE(osm.out.contains("L.tileLayer('https://tile.openstreetmap.org/{z}/{x}/{y}.png'"));
    EXPECT_TRUE(osm.err.contains("MapTileServer in ")) << osm.err.toStdString();
    EXPECT_FALSE(osm.out.contains("file:"));
}

}  // namespace
